# What the scripts share; source it with `. scripts/lib.sh` from the
# project's root.

# How to run a command as root: directly when we are root, else with sudo.
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"

# Ends the script with a message naming it.
fail() {
  echo "$(basename "$0" .sh): FAILED: $*" >&2
  exit 1
}

# install_missing PACKAGE...: installs those of the Debian packages that are
# not installed yet, waiting for another job's hold on apt if needed.
install_missing() {
  local package missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  local apt=(-o DPkg::Lock::Timeout=600 -qq)
  $sudo apt-get "${apt[@]}" update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${apt[@]}" install -y --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# start_xvfb FIRST SIZE: starts a virtual X server on the first free display
# from FIRST, with a screen of SIZE (such as 1024x768x24), and waits for it.
# Sets xvfb_display to its number and xvfb_pid to its process.
start_xvfb() {
  xvfb_display=$1
  while [[ -e /tmp/.X11-unix/X$xvfb_display || -e /tmp/.X$xvfb_display-lock ]]; do
    xvfb_display=$((xvfb_display + 1))
  done
  Xvfb ":$xvfb_display" -screen 0 "$2" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$xvfb_display ]] && break; sleep 0.1; done
}
