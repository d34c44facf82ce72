# Shared by scripts/run and scripts/test: installs what is missing and builds.
# Source it; it defines functions and changes nothing by itself.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build, the tests and the demo need.
# unicode-data: tests check the uu tools' name tables and the language model
# tokenizer's character classes against Unicode's own files.
# libcurl4-openssl-dev: the language model's files come from the model hub.
build_packages=(cmake ninja-build g++ pkg-config dpkg-dev qt6-base-dev libgtest-dev libgmock-dev
  libbenchmark-dev libbrotli-dev libsodium-dev unicode-data libcurl4-openssl-dev)
# The window tests run with the common desktop fonts installed (a test of
# their own hides all but DejaVu, the fonts every machine has).
run_packages=(xvfb openbox xdotool wmctrl x11-utils xclip imagemagick fonts-dejavu-core fonts-dejavu
  fonts-liberation fonts-noto-core locales desktop-file-utils
  python3-pyatspi at-spi2-core dbus-bin dbus-daemon strace fontconfig)
# The prose report (bench/detectors/prose_report.py, run by hand; it installs
# these itself when they are missing): scikit-learn and Link Grammar.
prose_bench_packages=(python3-sklearn python3-link-grammar)
# The language model benchmark (bench/outside-texto-lm/run-bench.sh, run by
# hand; it installs these itself when they are missing): its float reference
# runs in a virtual environment, and the hub's files come with curl.
lm_bench_packages=(python3-venv curl ca-certificates)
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
# build's JavaScript steps and the driver the tests steer Chromium with;
# libsodium-dev names the libsodium source the module is built from (see
# fetch_sodium_source).
web_packages=(emscripten chromium nodejs npm cmake ninja-build dpkg-dev ca-certificates libsodium-dev)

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
# The first version of Debian's Brotli whose decoder refuses the invalid
# streams that make 1.0.9's write out of bounds (a security update). A page
# built from an older source says so, and runs each command in a fresh
# instance of its WebAssembly module (see docs/page.md, "Brotli").
brotli_floor=1.0.9-2+deb12u1
deb_src_file=/etc/apt/sources.list.d/vextrel-deb-src.sources

# ensure_deb_src: source lines for each of brotli_suites, in a file of their
# own, for the suites that have none yet; the archive of each is the one the
# machine already fetches its packages of that suite from. Tells what it
# does on stderr.
ensure_deb_src() {
  local targets missing=() suite uri
  targets=$(apt-get indextargets --no-release-info --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)')
  for suite in "${brotli_suites[@]}"; do
    grep -q "^deb-src $suite " <<<"$targets" || missing+=("$suite")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "Adding Debian source lines for: ${missing[*]} ($deb_src_file)" >&2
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
  $sudo apt-get update -qq >&2
}

# source_version PACKAGE SUITE: the version of PACKAGE's source in SUITE, or nothing.
source_version() {
  apt-get source --print-uris -qq "$1/$2" 2>/dev/null |
    sed -n "s/.* $1_\(.*\)\.dsc .*/\1/p" | head -n1 | sed 's/%2b/+/g; s/%7e/~/g'
}

# upstream_version VERSION: VERSION without its epoch and Debian revision.
upstream_version() {
  local v=${1#*:}
  echo "${v%-*}"
}

# fetch_brotli_source DIR: Debian's Brotli source, unpacked with Debian's
# patches applied, in DIR/brotli; prints the version it holds (all else goes
# to stderr). It is the newest version the suites above offer that
# downloads, of the upstream release the desktop build links (the installed
# libbrotli-dev), so that the page packs data to the very bytes the desktop
# tools write. An archive may list a security update's source and not serve
# it: then an older Debian revision of that release is taken, with a warning
# (build_page says what the page does about it). Fails, saying why, where no
# such source downloads.
fetch_brotli_source() {
  local dir=$1 suite v
  ensure_deb_src
  local desktop
  desktop=$(dpkg-query -W -f='${source:Version}' libbrotli-dev 2>/dev/null || true)
  # The versions offered, newest first, each with the suite that offers it.
  local versions=() suites=() i j
  for suite in "${brotli_suites[@]}"; do
    v=$(source_version brotli "$suite")
    [ -n "$v" ] || continue
    for ((i = 0; i < ${#versions[@]}; i++)); do
      dpkg --compare-versions "$v" ge "${versions[$i]}" && break
    done
    [ $i -lt ${#versions[@]} ] && [ "${versions[$i]}" = "$v" ] && continue
    for ((j = ${#versions[@]}; j > i; j--)); do
      versions[$j]=${versions[$((j - 1))]} suites[$j]=${suites[$((j - 1))]}
    done
    versions[$i]=$v suites[$i]=$suite
  done
  if [ ${#versions[@]} -eq 0 ]; then
    echo "Debian's source index offers no brotli source in ${brotli_suites[*]}, so the page cannot be" \
      "built: are there deb-src lines for them, and has apt-get update run?" >&2
    return 1
  fi
  local release
  release=$(upstream_version "${desktop:-${versions[0]}}")
  local have=""
  [ -f "$dir/brotli/debian/changelog" ] && have=$(dpkg-parsechangelog -l "$dir/brotli/debian/changelog" -S Version)
  local tried=() scratch unpacked got
  for i in "${!versions[@]}"; do
    v=${versions[$i]}
    [ "$(upstream_version "$v")" = "$release" ] || continue
    tried+=("$v")
    if [ "$have" = "$v" ]; then
      echo "$have"
      return 0
    fi
    scratch=$(mktemp -d)
    if ! (cd "$scratch" && apt-get source -qq "brotli/${suites[$i]}" >&2); then
      rm -rf "$scratch"
      echo "WARNING: cannot download Debian's brotli $v source from ${suites[$i]}" >&2
      continue
    fi
    unpacked=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d -name 'brotli-*' -print -quit)
    got=""
    [ -n "$unpacked" ] && got=$(dpkg-parsechangelog -l "$unpacked/debian/changelog" -S Version)
    if [ "$got" != "$v" ]; then
      rm -rf "$scratch"
      echo "asked Debian for brotli $v and got ${got:-nothing}" >&2
      return 1
    fi
    mkdir -p "$dir"
    rm -rf "$dir/brotli"
    mv "$unpacked" "$dir/brotli"
    rm -rf "$scratch"
    echo "$got"
    return 0
  done
  if [ ${#tried[@]} -eq 0 ]; then
    echo "Debian's source index offers brotli ${versions[*]}, none of release $release, the one the" \
      "desktop build links: the page cannot be built" >&2
  else
    echo "cannot download Debian's brotli source in any version offered (${tried[*]}): the page cannot be" \
      "built" >&2
  fi
  return 1
}

# fetch_sodium_source DIR: Debian's libsodium source, unpacked with Debian's
# patches applied, in DIR/libsodium; prints the version it holds (all else
# goes to stderr). It is the very version the desktop build links (the
# installed libsodium-dev), so that every system seals alike and has its
# fixes; a source already unpacked in that version is kept. Fails, saying
# why, where that source does not download.
fetch_sodium_source() {
  local dir=$1 want have="" scratch unpacked got
  ensure_deb_src
  want=$(dpkg-query -W -f='${source:Version}' libsodium-dev 2>/dev/null || true)
  if [ -z "$want" ]; then
    echo "libsodium-dev is not installed, so the libsodium source to build is not known" >&2
    return 1
  fi
  [ -f "$dir/libsodium/debian/changelog" ] && have=$(dpkg-parsechangelog -l "$dir/libsodium/debian/changelog" -S Version)
  if [ "$have" = "$want" ]; then
    echo "$have"
    return 0
  fi
  scratch=$(mktemp -d)
  if ! (cd "$scratch" && apt-get source -qq "libsodium=$want" >&2); then
    rm -rf "$scratch"
    echo "cannot download Debian's libsodium $want source, the version the desktop build links" >&2
    return 1
  fi
  unpacked=$(find "$scratch" -mindepth 1 -maxdepth 1 -type d -name 'libsodium-*' -print -quit)
  got=""
  [ -n "$unpacked" ] && got=$(dpkg-parsechangelog -l "$unpacked/debian/changelog" -S Version)
  if [ "$got" != "$want" ]; then
    rm -rf "$scratch"
    echo "asked Debian for libsodium $want and got ${got:-nothing}" >&2
    return 1
  fi
  mkdir -p "$dir"
  rm -rf "$dir/libsodium"
  mv "$unpacked" "$dir/libsodium"
  rm -rf "$scratch"
  echo "$got"
}

# build_page: the page, built from the sources the tools are built from, in
# out/web (the module, Brotli and libsodium in build-web/).
build_page() {
  local brotli_version sodium_version fixed=ON
  brotli_version=$(fetch_brotli_source "$root/build-web") || return 1
  sodium_version=$(fetch_sodium_source "$root/build-web") || return 1
  if dpkg --compare-versions "$brotli_version" lt "$brotli_floor"; then
    fixed=OFF
    sed 's/^/WARNING: /' >&2 <<EOF
************************************************************************
The page's Brotli is built from Debian's brotli $brotli_version source, as
the source of $brotli_floor did not download. Its decoder
lacks that version's fix: an invalid stream can make it write out of
bounds. The page packs text to the very same bytes; so that a crafted text
can reach nothing else, each command runs in a fresh instance of the
page's WebAssembly module, which no other command uses. Build again
once the fixed source downloads.
************************************************************************
EOF
  fi
  echo "The page's Brotli: Debian's brotli $brotli_version source"
  echo "The page's libsodium: Debian's libsodium $sodium_version source"
  emcmake cmake -S "$root/web" -B "$root/build-web/module" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBROTLI_SOURCE_DIR="$root/build-web/brotli" -DBROTLI_DECODER_FIXED="$fixed" \
    -DSODIUM_SOURCE_DIR="$root/build-web/libsodium" -DPAGE_DIR="$root/out/web" >/dev/null || return 1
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
# MinGW-w64 cross-compiler, Wine to run what it makes, zip and nsis to package it;
# libbrotli-dev and libsodium-dev as the page has them (see fetch_brotli_source,
# fetch_sodium_source).
windows_packages=(g++-mingw-w64-x86-64-win32 wine wine64 zip nsis libbrotli-dev libsodium-dev cmake ninja-build dpkg-dev)
# The window under Wine is tested and shown in a virtual display, as the
# Linux window is.
windows_window_packages=(xvfb openbox xdotool x11-utils xclip imagemagick)

ensure_windows_packages() { ensure_packages "${windows_packages[@]}" "${windows_window_packages[@]}"; }

# build_windows: the three tools for 64-bit Windows, cross-built in
# build-windows/ with Brotli from Debian's source as the page has it, then
# copied into out/windows.
# Every step is checked by hand: a caller's "if" turns "set -e" off, and a
# Brotli source that failed to download must not leave an older one in use.
build_windows() {
  local brotli_version sodium_version tool
  brotli_version=$(fetch_brotli_source "$root/build-windows") || return 1
  sodium_version=$(fetch_sodium_source "$root/build-windows") || return 1
  echo "The Windows tools' libsodium: Debian's libsodium $sodium_version source"
  echo "The Windows tools' Brotli: Debian's brotli $brotli_version source"
  windows_decoder_fixed=true
  if dpkg --compare-versions "$brotli_version" lt "$brotli_floor"; then
    windows_decoder_fixed=false
    sed 's/^/WARNING: /' >&2 <<EOF
************************************************************************
The Windows tools' Brotli is built from Debian's brotli $brotli_version
source, as the source of $brotli_floor did not download. Its decoder lacks
that version's fix: an invalid stream can make it write out of bounds, and
texto.exe -u runs it on texts anyone may have made. These tools are for the
tests here only: scripts/windows makes no package of them. Build again once
the fixed source downloads.
************************************************************************
EOF
  fi
  cmake -S "$root" -B "$root/build-windows/tools" -G Ninja --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBROTLI_SOURCE_DIR="$root/build-windows/brotli" \
    -DSODIUM_SOURCE_DIR="$root/build-windows/libsodium" >/dev/null || return 1
  cmake --build "$root/build-windows/tools" --parallel "$(nproc)" --target texto_exe uuencode_com uudecode_com vextrel ||
    return 1
  mkdir -p "$root/out/windows" || return 1
  for tool in texto.exe uuencode.com uudecode.com vextrel.exe; do
    cp "$root/build-windows/tools/bin/$tool" "$root/out/windows/$tool" || return 1
  done
  cp "$root/build-windows/tools/app/vextrel.ico" "$root/out/windows/vextrel.ico" || return 1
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
