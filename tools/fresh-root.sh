#!/usr/bin/env bash
# The README's two commands on an empty Debian 12, as a new user meets them:
#   sudo tools/fresh-root.sh [repetitions]
# Makes a minimal Debian 12 root with mmdebstrap (apt and git, nothing of
# the project's), clones the committed HEAD of this checkout into it, starts
# an X server there, checks that the run command (tools/run.sh) builds the
# program and shows its window, then runs the test command (tools/test.sh)
# the given number of times (once unless told). Whatever the commands do not
# install themselves is missing there, so a missing install step fails here.
# Last, it makes the Debian package of the test command's build (cpack),
# installs it with apt-get as a user installs a downloaded package, and
# checks that the installed command, started from the root folder, answers
# --version with the package's version and shows its window.
#
# Needs root (chroot, mounts) and Debian's package registry. The bare base
# root is kept between runs (rebuilt when a week old), and so are the
# downloaded packages and the web page's wasm libraries (tools/web-deps.sh),
# in $SPRITE_DEMO_CACHE (default /var/cache/sprite-demo); nothing is installed
# in the root until the commands install it.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-1}
checkout=$PWD
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root.sh: needs root (it makes a chroot); run it with sudo" >&2
  exit 1
fi

cache=${SPRITE_DEMO_CACHE:-/var/cache/sprite-demo}
base=$cache/fresh-root/bookworm.tar
archives=$cache/fresh-root/apt-archives
web_deps=$cache/fresh-root/web-deps
mkdir -p "$(dirname "$base")" "$archives/partial" "$web_deps"

if [[ ! -s $base || -n $(find "$base" -mtime +7) ]]; then
  if ! command -v mmdebstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
  fi
  echo "Making a minimal Debian 12 root"
  # The name's ending tells mmdebstrap to write a tarball.
  mmdebstrap --quiet --variant=apt --include=ca-certificates,git bookworm "${base%.tar}.new.tar"
  mv "${base%.tar}.new.tar" "$base"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/fresh-root.XXXXXX")
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  for m in root/.cache/sprite-demo var/cache/apt/archives dev sys proc; do
    umount -R "$root/$m" 2>/dev/null || true
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

tar -xf "$base" -C "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q "$checkout" "$root/home/project"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
# Packages are downloaded once; each root still installs them itself. The
# wasm libraries are built once (about a minute) and rebuilt only when
# tools/web-deps.sh or Debian's sources change.
mount --bind "$archives" "$root/var/cache/apt/archives"
mkdir -p "$root/root/.cache/sprite-demo"
mount --bind "$web_deps" "$root/root/.cache/sprite-demo"

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# The user's desktop: an X server, and xdotool to find the window. Nothing
# of the project's.
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xdotool >/dev/null
exec 3< <(chroot "$root" Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r display_number <&3
display=:$display_number

# Waits, up to the given seconds, while the process $1 runs, until the
# program's window is on the screen; then ends the process. Says whether
# the window came.
window_shown() {
  local pid=$1 limit=$2 begun window=""
  begun=$(date +%s)
  while [ -z "$window" ] && kill -0 "$pid" 2>/dev/null && [ $(($(date +%s) - begun)) -lt "$limit" ]; do
    window=$(in_root DISPLAY="$display" xdotool search --onlyvisible --classname sprite-demo 2>/dev/null | head -n 1) || true
    [ -n "$window" ] || sleep 0.5
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$window" ]
}

start=$(date +%s)
# run.sh execs the program once it is built, so the process is the program.
in_root DISPLAY="$display" bash -c 'cd /home/project && exec tools/run.sh' >"$root/tmp/run.log" 2>&1 &
shown=yes
window_shown $! 900 || shown=""
run_seconds=$(($(date +%s) - start))
if [ -z "$shown" ]; then
  tail -n 20 "$root/tmp/run.log" >&2
  echo "run command: no window after $run_seconds s on a fresh root" >&2
  exit 1
fi
echo "run command: window shown after $run_seconds s on a fresh root"

for ((i = 1; i <= repetitions; i++)); do
  start=$(date +%s)
  if ! in_root CI=true bash -c 'cd /home/project && tools/test.sh' >"$root/tmp/test.log" 2>&1; then
    tail -n 60 "$root/tmp/test.log" >&2
    echo "test command: failed after $(($(date +%s) - start)) s on a fresh root (run $i of $repetitions)" >&2
    exit 1
  fi
  echo "test command: passed in $(($(date +%s) - start)) s on a fresh root: $(tail -n 1 "$root/tmp/test.log")"
done

# The package, as a user installs and starts it: from the test command's
# release build, installed with apt-get, started by its name from the root
# folder with the PATH of a user's session (which holds /usr/games).
start=$(date +%s)
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
if ! in_root bash -c 'cd /home/project/build && cpack -G DEB -B /tmp/package' >"$root/tmp/package.log" 2>&1 ||
  ! in_root DEBIAN_FRONTEND=noninteractive bash -c 'cd /tmp/package && apt-get install -y -qq ./sprite-demo_*.deb' \
    >>"$root/tmp/package.log" 2>&1; then
  tail -n 20 "$root/tmp/package.log" >&2
  echo "package: could not be made or installed on a fresh root" >&2
  exit 1
fi
package_version=$(in_root dpkg-query -W -f='${Version}' sprite-demo)
version_line=$(in_root PATH="$user_path" bash -c 'cd / && sprite-demo --version' | head -n 1) || true
if [ "$version_line" != "sprite-demo $package_version" ]; then
  echo "package: sprite-demo --version says \"$version_line\", not the package's version $package_version" >&2
  exit 1
fi
in_root PATH="$user_path" DISPLAY="$display" bash -c 'cd / && exec sprite-demo' >"$root/tmp/installed.log" 2>&1 &
if ! window_shown $! 60; then
  cat "$root/tmp/installed.log" >&2
  echo "package: the installed sprite-demo showed no window" >&2
  exit 1
fi
echo "package: sprite-demo $package_version installed with apt-get and showed its window after $(($(date +%s) - start)) s"
