#!/bin/sh
# The integer GPT-2 engine beside a float reference, for distilgpt2 and gpt2:
# tokens a second on one core and on several, and the perplexity of a
# held-out passage of a book from the corpus (read here, never copied).
#
#   bench/outside-texto-lm/run-bench.sh [BUILD_FOLDER]
#
# The hub's files come from $HF_HUB_CACHE when it holds them, or are fetched
# once with curl into $LM_BENCH_CACHE (default ~/.cache/vextrel-lm-bench),
# where the integer models and the virtual environment stay too. Weights are
# never committed. Set LM_BENCH_TOKENS (default 1024, the models' window) and
# LM_BENCH_BOOK (default 158-emma.txt).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
bench=$build/bench-bin/bench_texto_lm
cache=${LM_BENCH_CACHE:-$HOME/.cache/vextrel-lm-bench}
corpus=${VEXTREL_CORPUS_DIR:-$root/../shared/corpus}
book=$corpus/${LM_BENCH_BOOK:-158-emma.txt}
tokens=${LM_BENCH_TOKENS:-1024}
[ -x "$bench" ] || { echo "run-bench.sh: build bench_texto_lm first ($bench)" >&2; exit 1; }
[ -r "$book" ] || { echo "run-bench.sh: no book at $book" >&2; exit 1; }
mkdir -p "$cache"

if ! command -v curl >/dev/null || ! python3 -c 'import ensurepip' 2>/dev/null; then
  bash -c ". '$root/scripts/setup.sh' && ensure_packages \"\${lm_bench_packages[@]}\""
fi

if [ ! -x "$cache/venv/bin/python" ]; then
  python3 -m venv "$cache/venv"
  "$cache/venv/bin/pip" install --quiet --require-hashes --no-deps -r "$here/requirements.txt"
fi
python=$cache/venv/bin/python

# Prints the folder holding NAME's files, fetching what is missing.
hub_folder() {
  name=$1
  cached=$(ls -d "${HF_HUB_CACHE:-/nonexistent}/models--$(echo "$name" | sed 's|/|--|')/snapshots/"*/ 2>/dev/null | head -n 1 || true)
  if [ -n "$cached" ] && [ -f "$cached/model.safetensors" ] && [ -f "$cached/tokenizer.json" ]; then
    echo "${cached%/}"
    return
  fi
  folder=$cache/$(echo "$name" | sed 's|/|--|')
  mkdir -p "$folder"
  for file in config.json tokenizer.json model.safetensors; do
    if [ ! -s "$folder/$file" ]; then
      curl --fail --location --silent --show-error -o "$folder/$file.partial" \
        "https://huggingface.co/$name/resolve/main/$file" >&2
      mv "$folder/$file.partial" "$folder/$file"
    fi
  done
  echo "$folder"
}

for name in distilbert/distilgpt2 openai-community/gpt2; do
  folder=$(hub_folder "$name")
  model=$cache/$(echo "$name" | sed 's|/|--|').tlm
  echo "== $name"
  printf 'quantised: '
  "$bench" quantize "$folder" "$model"
  for threads in 1 2 4; do "$bench" speed "$model" 256 "$threads"; done
  ids=$cache/ids-$(basename "$name").txt
  "$python" "$here/float_reference.py" ids "$folder" "$book" "$tokens" "$ids"
  printf 'integer: '
  "$bench" nll "$model" "$ids" 1 2>&1 >/dev/null
  printf 'integer, timed on one core over the same tokens: '
  "$bench" speed "$model" "$((tokens - 1))" 1
  printf 'float:   '
  OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 "$python" "$here/float_reference.py" nll "$folder" "$ids"
done
