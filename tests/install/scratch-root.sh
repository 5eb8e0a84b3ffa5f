#!/usr/bin/env bash
# Runs a script as root in a throw-away copy of this machine, so that dpkg and a package's
# maintainer scripts do what they do on a real system while the machine itself stays as it was:
#   tests/install/scratch-root.sh SCRIPT [FILE...]
# The copy is an overlay over / whose changes go to a tmpfs, in a mount namespace of its own
# that ends with the script. SCRIPT and the FILEs are copied to /tmp/scratch/ of the copy; SCRIPT
# runs there under "sh -e" with its output passed through. Needs root (exits 77 without it, or
# when the kernel refuses the overlay).
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "scratch-root.sh: needs root" >&2; exit 77; }
[ $# -ge 1 ] || { echo "usage: scratch-root.sh SCRIPT [FILE...]" >&2; exit 2; }

if [ -z "${SCRATCH_ROOT_TOP:-}" ]; then
    # The mounts below exist only in the new namespace; here the folder stays empty.
    SCRATCH_ROOT_TOP=$(mktemp -d)
    export SCRATCH_ROOT_TOP
    trap 'rmdir "$SCRATCH_ROOT_TOP"' EXIT
    status=0
    unshare --mount --fork "$0" "$@" || status=$?
    exit $status
fi

top=$SCRATCH_ROOT_TOP
mount --make-rprivate /
mount -t tmpfs -o size=2g scratch "$top"
mkdir "$top/upper" "$top/work" "$top/root"
if ! mount -t overlay overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$top/root"; then
    echo "scratch-root.sh: the kernel refuses an overlay over /" >&2
    exit 77
fi
root=$top/root
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mkdir "$root/tmp/scratch"
cp "$@" "$root/tmp/scratch/"
script=$(basename "$1")
exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
    sh -e "/tmp/scratch/$script"
