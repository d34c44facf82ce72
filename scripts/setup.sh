# Shared by scripts/run and scripts/test: installs what is missing and builds.
# Source it; it defines functions and changes nothing by itself.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build, the tests and the demo need.
build_packages=(cmake ninja-build g++ pkg-config dpkg-dev qt6-base-dev libgtest-dev libgmock-dev
  libbenchmark-dev libbrotli-dev)
# The window tests run with the common desktop fonts installed (a test of
# their own hides all but DejaVu, the fonts every machine has).
run_packages=(xvfb openbox xdotool wmctrl x11-utils xclip imagemagick fonts-dejavu-core fonts-dejavu
  fonts-liberation fonts-noto-core locales desktop-file-utils
  python3-pyatspi at-spi2-core dbus-bin dbus-daemon strace)
# The prose report (bench/detectors/prose_report.py, run by hand; it installs
# these itself when they are missing): scikit-learn and Link Grammar.
prose_bench_packages=(python3-sklearn python3-link-grammar)
# The fuzz build names its compiler by version, so the compiler and the
# fuzzing runtime always come from the same release.
clang_version=14
fuzz_packages=("clang-$clang_version" "libclang-rt-$clang_version-dev")

ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]
build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
