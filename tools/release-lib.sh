# What the release scripts share (sourced by tools/make-*.sh): the one
# version, the release's date, and a tarball that is the same bytes
# wherever and whenever it is made.

# release_version SOURCE_DIR: the version of project() in CMakeLists.txt.
release_version() {
    sed -n 's/^project(quadrix VERSION \([0-9][0-9.]*\) .*/\1/p' "$1/CMakeLists.txt"
}

# release_epoch SOURCE_DIR: SOURCE_DATE_EPOCH when it is set, else the date
# of the top debian/changelog entry (what dpkg-parsechangelog -STimestamp
# gives, without needing dpkg-dev).
release_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
        return
    fi
    local trailer
    trailer=$(grep -m1 '^ -- ' "$1/debian/changelog")
    date -u -d "${trailer##*>  }" +%s
}

# pack_folder PARENT TOP EPOCH OUT: OUT, a gzipped tar of PARENT/TOP: names
# in byte order, every entry owned by root and dated EPOCH, the modes
# those of a umask of 022 (executables keep their x bits), and no name or
# time in the gzip header.
pack_folder() {
    tar -C "$1" --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
        --mtime="@$3" --mode='u+rwX,go=rX' "$2" | gzip -9n >"$4.part"
    mv "$4.part" "$4"
}
