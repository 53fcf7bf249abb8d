#!/bin/sh
# One end-to-end scenario's private folders, set up inside the network and
# mount namespaces `unshare -n -m --propagation private` gave it, and then
# the scenario's command:
#
#     private_folders.sh <source folder> <build folder> <command> [<argument>...]
#
# The scenario gets its own /tmp, where its X server's socket and lock file
# are and its temporary files go, and its own /var/lib/xkb, where the X
# server compiles its keymap to a file named after the display: every
# scenario's server is display 0, and two writing one file at once fail to
# start. The source and build folders stay where they are, even when the
# clone lives under /tmp. Nothing of the scenario outlives it.
set -e
source=$1
build=$2
shift 2
# Held open, so that they can be mounted back once the fresh /tmp covers
# them; the kernel follows /proc/self/fd/N to the folder itself, and
# --no-canonicalize keeps mount from turning it back into a path first.
exec 3<"$source" 4<"$build"
mount -t tmpfs -o mode=1777 tmpfs /tmp
mount -t tmpfs -o mode=0755 tmpfs /var/lib/xkb
mkdir -p "$source" "$build"
mount --bind --no-canonicalize /proc/self/fd/3 "$source"
mount --bind --no-canonicalize /proc/self/fd/4 "$build"
exec 3<&- 4<&-
cd "$PWD"
export TMPDIR=/tmp
ip link set lo up
exec "$@"
