# Shared by scripts/run and scripts/test: installs what is missing and builds.
# Source it; it defines functions and changes nothing by itself.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build, the tests and the demo need.
# unicode-data: a test checks the uu tools' name tables against Unicode's own files.
build_packages=(cmake ninja-build g++ pkg-config dpkg-dev qt6-base-dev libgtest-dev libgmock-dev
  libbenchmark-dev libbrotli-dev unicode-data)
# The window tests run with the common desktop fonts installed (a test of
# their own hides all but DejaVu, the fonts every machine has).
run_packages=(xvfb openbox xdotool wmctrl x11-utils xclip imagemagick fonts-dejavu-core fonts-dejavu
  fonts-liberation fonts-noto-core locales desktop-file-utils
  python3-pyatspi at-spi2-core dbus-bin dbus-daemon strace fontconfig)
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

# The page (web/, scripts/web) and its tests: Debian's WebAssembly compiler,
# Debian's Chromium for the tests and the benchmark, Node.js and npm for the
# build's JavaScript steps and the driver the tests steer Chromium with.
web_packages=(emscripten chromium nodejs npm cmake ninja-build dpkg-dev ca-certificates)

# Debian's Node.js finds Debian's JavaScript libraries by itself; a Node.js
# from elsewhere needs to be told where the compiler's own helpers live.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

ensure_web_packages() {
  local wanted=() p
  for p in "${web_packages[@]}"; do
    # A Node.js from outside Debian brings its own npm, which Debian's npm
    # package would fight with.
    if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
    wanted+=("$p")
  done
  ensure_packages "${wanted[@]}"
}

# The Debian suites whose source packages the page's Brotli may come from.
brotli_suites=(bookworm bookworm-updates bookworm-security)
# The security update the page's Brotli must carry at least.
brotli_floor=1.0.9-2+deb12u1
deb_src_file=/etc/apt/sources.list.d/vextrel-deb-src.sources

# ensure_deb_src: source lines for each of brotli_suites, in a file of their
# own, for the suites that have none yet; the archive of each is the one the
# machine already fetches its packages of that suite from.
ensure_deb_src() {
  local targets missing=() suite uri
  targets=$(apt-get indextargets --no-release-info --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)')
  for suite in "${brotli_suites[@]}"; do
    grep -q "^deb-src $suite " <<<"$targets" || missing+=("$suite")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Adding Debian source lines for: ${missing[*]} ($deb_src_file)"
  for suite in "${missing[@]}"; do
    uri=$(awk -v s="$suite" '$1 == "deb" && $2 == s { print $3; exit }' <<<"$targets")
    if [ -z "$uri" ]; then
      case $suite in
        *-security) uri=http://deb.debian.org/debian-security/ ;;
        *) uri=http://deb.debian.org/debian/ ;;
      esac
    fi
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n' \
      "$uri" "$suite"
  done | $sudo tee -a "$deb_src_file" >/dev/null
  $sudo apt-get update -qq
}

# source_version PACKAGE SUITE: the version of PACKAGE's source in SUITE, or nothing.
source_version() {
  apt-get source --print-uris -qq "$1/$2" 2>/dev/null |
    sed -n "s/.* $1_\(.*\)\.dsc .*/\1/p" | head -n1 | sed 's/%2b/+/g; s/%7e/~/g'
}

# fetch_brotli_source DIR: Debian's Brotli source, unpacked with Debian's
# patches applied, in DIR/brotli; prints the version it holds. It is the
# newest the Debian suites above hold (the security update), never older
# than brotli_floor. Where that one cannot be downloaded it takes the
# version the desktop build links (the installed libbrotli-dev), loudly, and
# never anything older than that.
fetch_brotli_source() {
  local dir=$1 suite v newest="" newest_suite=""
  ensure_deb_src
  for suite in "${brotli_suites[@]}"; do
    v=$(source_version brotli "$suite")
    [ -n "$v" ] || continue
    if [ -z "$newest" ] || dpkg --compare-versions "$v" gt "$newest"; then newest=$v newest_suite=$suite; fi
  done
  if [ -z "$newest" ] || dpkg --compare-versions "$newest" lt "$brotli_floor"; then
    echo "Debian's source index offers brotli ${newest:-in no version}, older than $brotli_floor; run apt-get update" >&2
    return 1
  fi
  local have=""
  [ -f "$dir/brotli/debian/changelog" ] && have=$(dpkg-parsechangelog -l "$dir/brotli/debian/changelog" -S Version)
  [ "$have" = "$newest" ] && { echo "$have"; return 0; }
  local desktop
  desktop=$(dpkg-query -W -f='${source:Version}' libbrotli-dev 2>/dev/null || true)
  local want=$newest want_suite=$newest_suite
  local scratch
  scratch=$(mktemp -d)
  if ! (cd "$scratch" && apt-get source -qq "brotli/$want_suite" >&2); then
    if [ -z "$desktop" ] || dpkg --compare-versions "$desktop" ge "$want"; then
      rm -rf "$scratch"
      echo "cannot download Debian's brotli $want source" >&2
      return 1
    fi
    echo "WARNING: cannot download Debian's brotli $want source from $want_suite;" >&2
    echo "WARNING: building the page with brotli $desktop, the version the desktop build links here." >&2
    want=$desktop want_suite=""
    [ "$have" = "$want" ] && { rm -rf "$scratch"; echo "$have"; return 0; }
    for suite in "${brotli_suites[@]}"; do
      [ "$(source_version brotli "$suite")" = "$want" ] && want_suite=$suite
    done
    if [ -z "$want_suite" ] || ! (cd "$scratch" && apt-get source -qq "brotli/$want_suite" >&2); then
      rm -rf "$scratch"
      echo "cannot download Debian's brotli $want source either" >&2
      return 1
    fi
  fi
  local unpacked got
  unpacked=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d -name 'brotli-*' -print -quit)
  got=$(dpkg-parsechangelog -l "$unpacked/debian/changelog" -S Version)
  if [ "$got" != "$want" ]; then
    rm -rf "$scratch"
    echo "asked Debian for brotli $want and got $got" >&2
    return 1
  fi
  mkdir -p "$dir"
  rm -rf "$dir/brotli"
  mv "$unpacked" "$dir/brotli"
  rm -rf "$scratch"
  echo "$got"
}

# build_page: the page, built from the sources the tools are built from, in
# out/web (the module and Brotli in build-web/).
build_page() {
  local brotli_version
  brotli_version=$(fetch_brotli_source "$root/build-web")
  echo "The page's Brotli: Debian's brotli $brotli_version source"
  emcmake cmake -S "$root/web" -B "$root/build-web/module" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBROTLI_SOURCE_DIR="$root/build-web/brotli" -DPAGE_DIR="$root/out/web" >/dev/null
  cmake --build "$root/build-web/module" --parallel "$(nproc)"
}

# run_web_tests TAP: the page's tests, in headless Chromium driven by the
# driver the lockfile pins, against the page in out/web and the tools in
# build/bin. Writes their TAP report to TAP; prints "PASSED FAILED".
run_web_tests() {
  local tap=$1
  if ! (cd "$root" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >&2; then
    echo "npm ci failed" >&2
    echo "0 1"
    return
  fi
  local status=0
  (cd "$root" && node --test --test-reporter=dot --test-reporter-destination=stderr \
    --test-reporter=tap --test-reporter-destination="$tap" tests/web/*.test.mjs) || status=$?
  local passed failed
  passed=$(sed -n 's/^# pass \([0-9]\+\)$/\1/p' "$tap" | tail -n1)
  failed=$(sed -n 's/^# fail \([0-9]\+\)$/\1/p' "$tap" | tail -n1)
  if [ -z "$passed" ] || [ -z "$failed" ]; then
    echo "no test summary in $tap (the test runner exited with $status)" >&2
    echo "0 1"
    return
  fi
  # A runner that failed without a failing test (a file that did not load) fails once.
  [ "$status" -ne 0 ] && [ "$failed" -eq 0 ] && failed=1
  echo "$passed $failed"
}

# Windows (scripts/windows, and the Wine stage of scripts/test): Debian's
# MinGW-w64 cross-compiler, Wine to run what it makes, zip to package it;
# libbrotli-dev as the page has it (see fetch_brotli_source).
windows_packages=(g++-mingw-w64-x86-64-win32 wine wine64 zip libbrotli-dev cmake ninja-build dpkg-dev)

ensure_windows_packages() { ensure_packages "${windows_packages[@]}"; }

# build_windows: the three tools for 64-bit Windows, cross-built in
# build-windows/ with Brotli from Debian's source as the page has it, then
# copied into out/windows.
# Every step is checked by hand: a caller's "if" turns "set -e" off, and a
# Brotli source that failed to download must not leave an older one in use.
build_windows() {
  local brotli_version tool
  brotli_version=$(fetch_brotli_source "$root/build-windows") || return 1
  echo "The Windows tools' Brotli: Debian's brotli $brotli_version source"
  cmake -S "$root" -B "$root/build-windows/tools" -G Ninja --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBROTLI_SOURCE_DIR="$root/build-windows/brotli" >/dev/null || return 1
  cmake --build "$root/build-windows/tools" --parallel "$(nproc)" --target texto_exe uuencode_com uudecode_com ||
    return 1
  mkdir -p "$root/out/windows" || return 1
  for tool in texto.exe uuencode.com uudecode.com; do
    cp "$root/build-windows/tools/bin/$tool" "$root/out/windows/$tool" || return 1
  done
}

# run_windows_tests LINUX_BIN: the Windows tools in out/windows under Wine,
# checked against the Linux tools in LINUX_BIN (tests/windows). Prints
# "PASSED FAILED".
run_windows_tests() {
  local dir="$root/build-windows/tests" counts
  if ! cmake -S "$root/tests/windows" -B "$dir" -DWINDOWS_BIN="$root/out/windows" -DLINUX_BIN="$1" >&2; then
    echo "0 1"
    return
  fi
  (cd "$dir" && ctest --output-on-failure --parallel "$(nproc)") | tee "$dir/ctest.log" >&2 || true
  counts=$(sed -n 's/.* \([0-9]\+\) tests\? failed out of \([0-9]\+\).*/\2 \1/p' "$dir/ctest.log" | tail -n1)
  if [ -z "$counts" ]; then
    echo "no test summary in $dir/ctest.log" >&2
    echo "0 1"
    return
  fi
  read -r total failed <<<"$counts"
  echo "$((total - failed)) $failed"
}
