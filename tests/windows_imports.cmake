# Checks the import tables of the Windows programs: no ANSI entry point that
# takes or gives text, and none of the C runtime's file, console or
# command-line functions, may be imported, so that no name passes through a
# code page on its way between the command line, the console and the files.
#
#   cmake -DOBJDUMP=<objdump> -DPROGRAMS=<a.exe|b.exe|...> -P windows_imports.cmake
#
# Every import of every DLL whose name ends in an "A" after a small letter or
# a digit is an ANSI form (CreateFileA, GetCommandLineA, ReadConsoleA,
# WriteConsoleA, GetFullPathNameA, GetFileAttributesA, FindFirstFileA,
# MoveFileA, DeleteFileA, CreateProcessA, GetModuleFileNameA, GetStartupInfoA,
# ...) and fails the check, but for the ones allowed below.
cmake_minimum_required(VERSION 3.25)


# Allowed, each with its reason. Both come from libssp, the stack protector
# of mingw-w64's GCC, and neither ever sees a name of the program.
set(allowed_imports
    # Seeds the stack guard from the system's random source; its two text
    # arguments (container and provider names) are always null.
    CryptAcquireContextA
    # Opens the fixed name "/dev/tty" for the message of a smashed stack, as
    # the process is ended.
    _open)

# The C runtime's own ways to a file, the console, the command line and the
# environment: through them a name would be converted by the runtime.
set(runtime_text_functions
    __getmainargs _acmdln __p__acmdln __initenv _environ getenv _wgetenv
    fopen _wfopen freopen _wfreopen _fsopen _wfsopen _fdopen _wopen _sopen _wsopen _creat _wcreat
    printf wprintf puts _putws fputs fputws _cputs _cputws _cprintf _cwprintf vprintf
    gets fgets fgetws _getws scanf wscanf _getch _getwch _getche _cgets
    _stat _wstat _stat64 _wstat64 _access _waccess remove _wremove rename _wrename
    _unlink _wunlink _mkdir _wmkdir _rmdir _chdir _getcwd _wgetcwd _fullpath _wfullpath
    _findfirst _wfindfirst _findfirst64 _wfindfirst64 system _wsystem _popen _wpopen
    _spawnv _spawnvp _wspawnv _wspawnvp _execv _execvp _wexecv _wexecvp
    mbstowcs wcstombs setlocale _wsetlocale)

string(REPLACE "|" ";" programs "${PROGRAMS}")
set(failures "")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${OBJDUMP}" -p "${program}" OUTPUT_VARIABLE dump
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed (${status})")
  endif()
  string(REPLACE ";" "," dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")
  set(dll "")
  set(imports 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\tDLL Name: (.+)$")
      set(dll "${CMAKE_MATCH_1}")
    elseif(dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([^ ]+)$")
      set(name "${CMAKE_MATCH_1}")
      math(EXPR imports "${imports} + 1")
      if(name IN_LIST allowed_imports)
        continue()
      endif()
      if(name MATCHES "[a-z0-9]A$")
        list(APPEND failures "${program}: ${dll} ${name} (an ANSI function)")
      elseif(name IN_LIST runtime_text_functions)
        list(APPEND failures "${program}: ${dll} ${name} (the C runtime's text)")
      endif()
    elseif(line MATCHES "^\t$" OR line STREQUAL "")
      set(dll "")
    endif()
  endforeach()
  # A dump this check could not read would pass whatever it holds.
  if(imports LESS 10)
    message(FATAL_ERROR "${program}: only ${imports} imports read from the dump of ${OBJDUMP}")
  endif()
  message(STATUS "${program}: ${imports} imports checked")
endforeach()

if(failures)
  list(JOIN failures "\n  " shown)
  message(FATAL_ERROR "imports that take or give text in a code page:\n  ${shown}")
endif()
