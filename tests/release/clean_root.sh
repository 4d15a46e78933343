# shellcheck shell=bash
# A fresh Debian 12 root to work in, for the scripts that source this file
# (bash): made by debootstrap (minbase) from Debian's mirror
# (DEBIAN_MIRROR, by default http://deb.debian.org/debian) in a new folder
# of /var/tmp, given the kernel's file systems that programs expect, and
# unmounted and removed again when the script ends, however it ends.
#
#   clean_root_make LOG      makes the root, named by $clean_root;
#                            debootstrap's output goes to LOG
#   clean_root_mount FS...   mounts FS inside it: proc, sys, dev/shm (a
#                            tmpfs of its own), or a folder of the host
#                            bound there (dev, dev/pts)
#   in_clean_root [VAR=VALUE...] COMMAND...
#                            runs COMMAND there as root with an empty
#                            environment but PATH, HOME and the VARs
#
# Needs root and debootstrap (tools/install-deps.sh release).

clean_root=

# Unmounts whatever is mounted inside the root, the last mount first
# (what was mounted there by the commands run inside too), then removes
# it; never crosses into a file system that could not be unmounted.
clean_root_remove() {
    [ -n "$clean_root" ] || return 0
    local mount
    awk -v root="$clean_root/" 'index($5, root) == 1 { print $5 }' /proc/self/mountinfo | tac |
        while read -r mount; do umount -l "$mount" 2>/dev/null || true; done
    rm -rf --one-file-system "$clean_root"
    clean_root=
}

clean_root_make() {
    [ "$(id -u)" = 0 ] || { echo "$0: needs root (debootstrap, chroot)" >&2; exit 1; }
    clean_root=$(mktemp -d /var/tmp/quadrix-root.XXXXXX)
    chmod 755 "$clean_root" # apt downloads as its own user, _apt
    trap clean_root_remove EXIT
    # An interrupted script exits, so that the root goes too.
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    echo "== debootstrap bookworm, minbase ($(date -u +%T))"
    debootstrap --variant=minbase bookworm "$clean_root" "${DEBIAN_MIRROR:-http://deb.debian.org/debian}" \
        >"$1" 2>&1 || { tail -20 "$1" >&2; exit 1; }
}

clean_root_mount() {
    local fs
    for fs in "$@"; do
        mkdir -p "$clean_root/$fs"
        case $fs in
        proc) mount -t proc proc "$clean_root/proc" ;;
        sys) mount -t sysfs sysfs "$clean_root/sys" ;;
        dev/shm) mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$clean_root/dev/shm" ;;
        *) mount --bind "/$fs" "$clean_root/$fs" ;;
        esac
        # What is mounted below it later stays inside the root.
        mount --make-private "$clean_root/$fs"
    done
}

in_clean_root() {
    chroot "$clean_root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"
}
