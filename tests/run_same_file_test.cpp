// Whole runs that reach one file through two devices, and runs on two files
// that only look alike: an overlay's merged folder (a file of its upper
// folder, and with xino one of a lower layer on a file system of its own),
// loop devices set up on a file (and on each other), two nodes of one loop
// device, a FUSE mirror (bindfs) that caches a file's attributes, and files
// of two tmpfs mounts that share an inode number. Mounts and loop devices
// need root: elsewhere each test skips, saying why. Each undoes its mounts
// and loop devices, pass or fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/expected_console.h"
#include "support/programs.h"
#include "support/reference_codec.h"
#include "support/refusal.h"
#include "support/run_program.h"
#include "support/scratch.h"

namespace quadrix::test {
namespace {

// A mount point made for a test, whose mount (once made) is undone when
// the object goes.
struct MountPoint {
    explicit MountPoint(const std::string& where) : at(where) { ::mkdir(at.c_str(), 0755); }
    ~MountPoint() {
        if (mounted) {
            ::umount2(at.c_str(), MNT_DETACH);
        }
    }
    MountPoint(const MountPoint&) = delete;
    MountPoint& operator=(const MountPoint&) = delete;
    std::string at;
    std::string reason;  // why no mount was made
    bool mounted = false;
};

// A mount made with mount(2).
struct Mount : MountPoint {
    Mount(const std::string& source, const std::string& where, const char* type,
          const std::string& options = "")
        : MountPoint(where) {
        if (::mount(source.c_str(), at.c_str(), type, 0,
                    options.empty() ? nullptr : options.c_str()) != 0) {
            reason = std::string("cannot mount ") + type +
                     (options.empty() ? "" : " -o " + options) + ": " + std::strerror(errno) +
                     " (needs root)";
            return;
        }
        mounted = true;
    }
};

struct stat status_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void set_modification_time(const std::string& path, const timespec& when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The change time moves on only with the clock, which may be coarse: the
// file's mode is set again until its change time differs from `other`'s.
void change_until_change_times_differ(const std::string& path, const timespec& other) {
    for (int tries = 0; tries < 100000 && same_time(status_of(path).st_ctim, other); ++tries) {
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    }
    ASSERT_FALSE(same_time(status_of(path).st_ctim, other)) << "the clock stands still";
}

std::string quiet_refusal(const std::string& output) {
    return banner() + " ERROR, CANNOT OVERWRITE INPUT FILE " + output + "\n";
}

// An overlay on tmpfs mounts of its own, as an overlay cannot stand on every
// filesystem (on another overlay, say). With xino the lower layer is a tmpfs
// of its own, and the merged folder shows its files under inode numbers
// that carry the layer in their top bits.
struct OverlayMount {
    OverlayMount(const ScratchDir& dir, bool xino)
        : root(dir.file("t")), base("tmpfs", root, "tmpfs") {
        if (!base.mounted) {
            reason = base.reason;
            return;
        }
        for (const char* folder : {"lower", "upper", "work"}) {
            ::mkdir((root + "/" + folder).c_str(), 0755);
        }
        if (xino) {
            lower_layer.emplace("tmpfs", root + "/lower", "tmpfs");
            if (!lower_layer->mounted) {
                reason = lower_layer->reason;
                return;
            }
        }
        merged.emplace("overlay", root + "/merged", "overlay",
                       "lowerdir=" + root + "/lower,upperdir=" + root + "/upper,workdir=" + root +
                           "/work" + (xino ? ",xino=on" : ""));
        if (!merged->mounted) {
            reason = merged->reason;
        }
    }
    bool mounted() const { return merged && merged->mounted; }
    std::string root;
    std::string reason;
    // Undone in the reverse order: each stands on those before it.
    Mount base;
    std::optional<Mount> lower_layer;
    std::optional<Mount> merged;
};

struct LayerCase {
    const char* name;
    bool xino;
    const char* layer;  // the folder that holds the file
};

void PrintTo(const LayerCase& c, std::ostream* out) {
    *out << c.name;
}

class OverlayLayers : public ::testing::TestWithParam<LayerCase> {};

INSTANTIATE_TEST_SUITE_P(Files, OverlayLayers,
                         ::testing::Values(LayerCase{"upper", false, "upper"},
                                           LayerCase{"lower_with_xino", true, "lower"}),
                         [](const auto& test_case) { return test_case.param.name; });

// The merged folder shows a file of its upper folder under the upper file's
// inode number, and with xino one of a lower layer under the lower number
// with the layer's in its top bits; the size and both times are the file's.
// Either way, in both modes and both ways round, the run is refused.
TEST_P(OverlayLayers, MergedFileAndTheLayerFileAreOneFile) {
    const LayerCase& c = GetParam();
    ScratchDir dir;
    OverlayMount mount(dir, c.xino);
    if (!mount.mounted()) {
        GTEST_SKIP() << mount.reason;
    }
    const std::string path = mount.root + "/" + c.layer + "/f";
    const std::string precious = reference_encode(random_bytes(3000, 16));
    write_file(path, precious);
    if ((status_of(mount.root + "/merged/f").st_ino == status_of(path).st_ino) == c.xino) {
        GTEST_SKIP() << "this overlay shows the file under "
                     << (c.xino ? "the layer's inode number (no xino)" : "its own inode number");
    }
    const std::string merged = "t/merged/f";
    const std::string layer = std::string("t/") + c.layer + "/f";
    for (const char* mode : {"-e", "-d"}) {
        for (const auto& [input, output] : {std::pair{merged, layer}, std::pair{layer, merged}}) {
            ASSERT_TRUE(
                refused(run_program(quadrix_program, {"-q", mode, input, output}, "", dir.path()),
                        quiet_refusal(output), path, precious))
                << mode << " " << input << " " << output;
        }
    }
}

// Two files on two tmpfs mounts: each mount numbers its own inodes, so the
// first file made on each has the same number.
struct TwoMounts {
    explicit TwoMounts(const ScratchDir& dir)
        : a("tmpfs", dir.file("mA"), "tmpfs"), b("tmpfs", dir.file("mB"), "tmpfs") {}
    Mount a;
    Mount b;
};

struct LookAlikeCase {
    const char* label;
    std::size_t size_added;  // to the output's size
    long nanoseconds_added;  // to the output's modification time
    bool refused;
};

// An overlay's file and its upper copy agree in inode number, size and
// modification time to the nanosecond on two devices; two files that differ
// in any of them are two files, and the run goes on.
TEST(TwoTmpfsMounts, FilesOfOneInodeNumberAreOneFileOnlyWhenSizeAndTimeAgree) {
    const std::vector<LookAlikeCase> cases = {
        {"other size", 1, 0, false},
        {"other nanoseconds", 0, 1, false},
        {"size and time alike", 0, 0, true},
    };
    const std::string data = random_bytes(3000, 18);
    const timespec when{1700000000, 123456789};
    for (const LookAlikeCase& c : cases) {
        ScratchDir dir;
        TwoMounts mounts(dir);
        if (!mounts.a.mounted || !mounts.b.mounted) {
            GTEST_SKIP() << (mounts.a.mounted ? mounts.b.reason : mounts.a.reason);
        }
        write_file(dir.file("mA/in"), data);
        write_file(dir.file("mB/out"), random_bytes(data.size() + c.size_added, 19));
        set_modification_time(dir.file("mA/in"), when);
        set_modification_time(dir.file("mB/out"),
                              {when.tv_sec, when.tv_nsec + c.nanoseconds_added});
        if (status_of(dir.file("mA/in")).st_ino != status_of(dir.file("mB/out")).st_ino) {
            GTEST_SKIP() << "tmpfs numbers its inodes across mounts here";
        }
        const RunResult result =
            run_program(quadrix_program, {"-e", "-q", "mA/in", "mB/out"}, "", dir.path());
        if (c.refused) {
            EXPECT_TRUE(refused(result, quiet_refusal("mB/out"), dir.file("mA/in"), data))
                << c.label;
            continue;
        }
        EXPECT_EQ(result.status, 0) << c.label;
        EXPECT_EQ(result.output, banner()) << c.label;
        EXPECT_EQ(read_file(dir.file("mB/out")), reference_encode(data)) << c.label;
        EXPECT_EQ(read_file(dir.file("mA/in")), data) << c.label;
    }
}

// A lower file seen through xino and a file of another mount with its
// inode number, size and modification time: their change times tell them
// apart.
TEST(OverlayMount, WithXinoALookAlikeOfAnotherChangeTimeIsAnotherFile) {
    ScratchDir dir;
    OverlayMount mount(dir, true);
    if (!mount.mounted()) {
        GTEST_SKIP() << mount.reason;
    }
    Mount other("tmpfs", dir.file("other"), "tmpfs");
    ASSERT_TRUE(other.mounted) << other.reason;
    const std::string data = random_bytes(3000, 20);
    write_file(mount.root + "/lower/f", data);
    write_file(dir.file("other/f"), random_bytes(data.size(), 21));
    const timespec when{1700000000, 987654321};
    set_modification_time(mount.root + "/lower/f", when);
    set_modification_time(dir.file("other/f"), when);
    change_until_change_times_differ(dir.file("other/f"),
                                     status_of(mount.root + "/lower/f").st_ctim);
    const struct stat merged = status_of(mount.root + "/merged/f");
    const struct stat look_alike = status_of(dir.file("other/f"));
    if (merged.st_ino == look_alike.st_ino || (merged.st_ino & 0xFFFFFFFF) != look_alike.st_ino) {
        GTEST_SKIP() << "no xino inode number to match here (" << merged.st_ino << ", "
                     << look_alike.st_ino << ")";
    }
    const RunResult result =
        run_program(quadrix_program, {"-e", "-q", "t/merged/f", "other/f"}, "", dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner());
    EXPECT_EQ(read_file(dir.file("other/f")), reference_encode(data));
    EXPECT_EQ(read_file(mount.root + "/lower/f"), data);
}

// losetup where Debian puts it: /usr/sbin, or /sbin on a root without the
// merged /usr. Run directly, not through a shell, as the names need no
// quoting then.
std::string losetup_program() {
    for (const char* path : {"/usr/sbin/losetup", "/sbin/losetup"}) {
        if (::access(path, X_OK) == 0) {
            return path;
        }
    }
    return {};
}

// A loop device set up on a file by losetup, detached when the object goes.
struct LoopDevice {
    explicit LoopDevice(const std::string& file) : program(losetup_program()) {
        if (program.empty()) {
            reason = "losetup is not installed";
            return;
        }
        // Its one line on standard output is the device's name; what it
        // says on standard error reaches the test's own.
        const RunResult said = run_program(program, {"--find", "--show", file}, "", "/");
        std::string found = said.output;
        while (!found.empty() && found.back() == '\n') {
            found.pop_back();
        }
        if (said.status != 0 || found.rfind("/dev/loop", 0) != 0) {
            reason =
                "losetup cannot set up a loop device (status " + std::to_string(said.status) + ")";
            return;
        }
        name = found;
    }
    ~LoopDevice() {
        if (!name.empty()) {
            EXPECT_EQ(run_program(program, {"-d", name}, "", "/").status, 0)
                << "losetup -d " << name;
        }
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    std::string program;
    std::string name;
    std::string reason;
};

// Whole sectors of text (line ends added, which the decoder passes over),
// so that a loop device on the file holds all of it.
std::string text_of_whole_sectors(const std::string& bytes) {
    std::string text = reference_encode(bytes);
    text.append((512 - text.size() % 512) % 512, '\n');
    return text;
}

// On the command line a name that begins with "/" is an option: there
// the devices are named through the link `dev` to /dev.
std::string through_link(const std::string& device) {
    return device.substr(1);
}

// `device` stands for the file `t.b64` (holding `text`) in `dir`: named
// as the output, as the input with the file as the output, and typed at
// the prompts, the run is refused and the file kept.
void expect_one_file(const ScratchDir& dir, const std::string& device, const std::string& text) {
    struct Refusal {
        std::vector<std::string> arguments;
        std::string typed;
        std::string console;
    };
    const std::vector<Refusal> refusals = {
        {{"-d", "-q", "t.b64", through_link(device)}, "", quiet_refusal(through_link(device))},
        {{"-e", "-q", through_link(device), "t.b64"}, "", quiet_refusal("t.b64")},
        {{"-d", "-q"},
         "t.b64\n" + device + "\n",
         banner() + "\n\nEnter the input file name: \n\nEnter the output file name: " +
             " ERROR, CANNOT OVERWRITE INPUT FILE " + device + "\n"},
    };
    for (const Refusal& c : refusals) {
        EXPECT_TRUE(refused(run_program(quadrix_program, c.arguments, c.typed, dir.path()),
                            c.console, dir.file("t.b64"), text))
            << device << ": " << c.arguments.size() << " " << c.arguments.back();
    }
}

TEST(LoopDevice, IsTheFileBehindIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "loop devices need root";
    }
    ScratchDir dir;
    const std::string bytes = random_bytes(6144, 22);
    const std::string text = text_of_whole_sectors(bytes);
    write_file(dir.file("t.b64"), text);
    LoopDevice loop(dir.file("t.b64"));
    if (loop.name.empty()) {
        GTEST_SKIP() << loop.reason;
    }
    ASSERT_EQ(::symlink("/dev", dir.file("dev").c_str()), 0);
    expect_one_file(dir, loop.name, text);

    // A loop device on another file is that file, and takes the output.
    write_file(dir.file("disk"), std::string(8192, '\0'));
    LoopDevice other(dir.file("disk"));
    ASSERT_FALSE(other.name.empty()) << other.reason;
    const RunResult result = run_program(
        quadrix_program, {"-d", "-q", "t.b64", through_link(other.name)}, "", dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner());
    // The run's close is the device's last only when no one else holds it
    // open (a test beside this one may, through losetup --find); fsync
    // writes the device's cache through to the file either way.
    const int device = ::open(other.name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(device, 0) << std::strerror(errno);
    EXPECT_EQ(::fsync(device), 0) << std::strerror(errno);
    ::close(device);
    EXPECT_EQ(read_file(dir.file("disk")).substr(0, bytes.size()), bytes);
    EXPECT_EQ(read_file(dir.file("t.b64")), text);
}

// A loop device set up on a loop device (and on that one again) stands for
// the file behind them all.
TEST(LoopDevice, OnALoopDeviceIsTheFileBehindBoth) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "loop devices need root";
    }
    ScratchDir dir;
    const std::string text = text_of_whole_sectors(random_bytes(6144, 23));
    write_file(dir.file("t.b64"), text);
    LoopDevice first(dir.file("t.b64"));
    if (first.name.empty()) {
        GTEST_SKIP() << first.reason;
    }
    LoopDevice second(first.name);
    ASSERT_FALSE(second.name.empty()) << second.reason;
    LoopDevice third(second.name);
    ASSERT_FALSE(third.name.empty()) << third.reason;
    ASSERT_EQ(::symlink("/dev", dir.file("dev").c_str()), 0);
    expect_one_file(dir, second.name, text);
    expect_one_file(dir, third.name, text);
}

// Two nodes of a loop device that nothing is set up on are one device: its
// own node in /dev and another made beside the run's files.
TEST(LoopDevice, TwoNodesOfOneDeviceWithNothingBoundAreOneDevice) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "loop devices need root";
    }
    const std::string program = losetup_program();
    if (program.empty()) {
        GTEST_SKIP() << "losetup is not installed";
    }
    // The first loop device with nothing set up on it.
    std::string device = run_program(program, {"--find"}, "", "/").output;
    while (!device.empty() && device.back() == '\n') {
        device.pop_back();
    }
    struct stat info {};
    if (device.rfind("/dev/loop", 0) != 0 || ::stat(device.c_str(), &info) != 0) {
        GTEST_SKIP() << "losetup finds no free loop device";
    }
    ScratchDir dir;
    ASSERT_EQ(::mknod(dir.file("node").c_str(), S_IFBLK | 0600, info.st_rdev), 0)
        << std::strerror(errno);
    ASSERT_EQ(::symlink("/dev", dir.file("dev").c_str()), 0);
    // Another may set the device up meanwhile (losetup --find by a test run
    // beside this one): the run is still refused, as both nodes stand for
    // the one device, but what it holds is then another's.
    for (const char* mode : {"-e", "-d"}) {
        for (const auto& [input, output] : {std::pair{through_link(device), std::string("node")},
                                            std::pair{std::string("node"), through_link(device)}}) {
            const RunResult result =
                run_program(quadrix_program, {"-q", mode, input, output}, "", dir.path());
            EXPECT_EQ(result.status, 1) << mode << " " << input << " " << output;
            EXPECT_EQ(result.output, quiet_refusal(output))
                << mode << " " << input << " " << output;
        }
    }
}

// A bindfs mirror of a folder, unmounted when the object goes. FUSE keeps
// what it was told of a file for the attribute timeout, here an hour, so
// that a change made through the real folder stays unseen by fstat and
// stat through the mirror for the whole test.
struct FuseMirror : MountPoint {
    FuseMirror(const std::string& real, const std::string& where) : MountPoint(where) {
        const char* program = "/usr/bin/bindfs";
        if (::access(program, X_OK) != 0) {
            reason = "bindfs is not installed (tools/install-deps.sh mounts)";
            return;
        }
        const RunResult said =
            run_program(program, {"-o", "attr_timeout=3600,entry_timeout=3600", real, at}, "", "/");
        if (said.status != 0) {
            reason = "bindfs cannot mount (status " + std::to_string(said.status) +
                     "; FUSE needs root and /dev/fuse)";
            return;
        }
        mounted = true;
    }
};

// The file is looked at through the mirror, then rewritten through the real
// folder: the mirror's cached size and time are the old ones, and only
// attributes asked afresh show the mirror's file and the real one as one.
TEST(FuseMirror, AFileChangedThroughTheRealFolderIsStillTheMirrorsFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a FUSE mount needs root here";
    }
    ScratchDir dir;
    ::mkdir(dir.file("real").c_str(), 0755);
    FuseMirror mirror(dir.file("real"), dir.file("mir"));
    if (!mirror.mounted) {
        GTEST_SKIP() << mirror.reason;
    }
    const std::string precious = random_bytes(4000, 24);
    int made = 0;
    for (const char* mode : {"-e", "-d"}) {
        for (const bool through_mirror : {true, false}) {
            // A file of its own for each run, which FUSE has seen once only.
            const std::string name = "f" + std::to_string(made++);
            const std::string real = "real/" + name;
            const std::string mirrored = "mir/" + name;
            write_file(dir.file(real), random_bytes(3000, 25));
            const struct stat before = status_of(dir.file(mirrored));
            write_file(dir.file(real), precious);
            if (status_of(dir.file(mirrored)).st_size != before.st_size) {
                GTEST_SKIP() << "this FUSE shows the change through the mirror at once";
            }
            const std::string& input = through_mirror ? mirrored : real;
            const std::string& output = through_mirror ? real : mirrored;
            EXPECT_TRUE(
                refused(run_program(quadrix_program, {"-q", mode, input, output}, "", dir.path()),
                        quiet_refusal(output), dir.file(real), precious))
                << mode << " " << input << " " << output;
        }
    }
}

}  // namespace
}  // namespace quadrix::test
