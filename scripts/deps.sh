# Sourced by run.sh and test.sh: installs the Debian packages the build and
# the tests need when they are missing.
ORVEX_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev
  googletest libgtest-dev
  gcc-arm-none-eabi binutils-arm-none-eabi
  qemu-user qemu-system-arm gdb-multiarch
  xvfb x11-apps imagemagick xdotool
)

orvex_ensure_packages() {
  local missing=()
  for p in "${ORVEX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
      sudo=(sudo)
    else
      echo "Missing packages (${missing[*]}) and not root: install them and rerun." >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

orvex_build() {  # orvex_build DIR [cmake args...]
  local dir=$1
  shift
  cmake -S "$ORVEX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
