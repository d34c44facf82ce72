#!/usr/bin/env python3
"""Measures how often a token that a GPT-2 model samples makes the text's
tokens stop being what the tokenizer gives back for the text's own bytes
(non-canonical), on contexts from real books:

    canonical_measure.py --model FOLDER [--tool LM_TOKENIZE] [--corpus DIR]
                         [--contexts N] [--samples N] [--steps N] [--seed S]

FOLDER holds the model's model.safetensors, vocab.json and merges.txt
(bench-bin/lm_model --fetch distilbert/distilgpt2 config.json vocab.json
merges.txt model.safetensors prints one). The model runs here in numpy
(pinned with its hash in requirements-reference.txt, in the same virtual
environment as tokenizer_reference.py), at temperature 1; the tokenizer
and its canonical test are ours (lm_tokenize --canonical).

1. For N contexts (64 tokens of a book from a random place, canonical
   themselves), the share of
   the vocabulary, and of the model's probability, whose tokens would make
   the context non-canonical: the latter is how often a sampled next token
   does so.
2. From N further contexts, N texts of N steps sampled freely: how many
   went non-canonical at some step, how many were so at their end (a
   non-canonical run may end canonical again), and the share of steps.
"""

import argparse
import json
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tokenizer_reference import ROOT, in_venv  # noqa: E402


class Gpt2:
    """GPT-2 (the small ones: no biases left out, tied embeddings) read from
    its safetensors file, one token at a time with its keys and values kept."""

    def __init__(self, folder):
        import numpy as np
        self.np = np
        with open(os.path.join(folder, "config.json"), encoding="utf-8") as f:
            config = json.load(f)
        self.layers, self.heads = config["n_layer"], config["n_head"]
        with open(os.path.join(folder, "model.safetensors"), "rb") as f:
            size = int.from_bytes(f.read(8), "little")
            header = json.loads(f.read(size))
            data = f.read()
        self.w = {}
        for name, info in header.items():
            if name == "__metadata__":
                continue
            assert info["dtype"] == "F32", info["dtype"]
            begin, end = info["data_offsets"]
            key = name[len("transformer."):] if name.startswith("transformer.") else name
            self.w[key] = np.frombuffer(data[begin:end], dtype=np.float32).reshape(info["shape"])

    def norm(self, x, name):
        np = self.np
        mean = x.mean(-1, keepdims=True)
        var = ((x - mean) ** 2).mean(-1, keepdims=True)
        return (x - mean) / np.sqrt(var + 1e-5) * self.w[name + ".weight"] + self.w[name + ".bias"]

    def linear(self, x, name):
        return x @ self.w[name + ".weight"] + self.w[name + ".bias"]

    def start(self):
        return [([], []) for _ in range(self.layers)]

    def step(self, ids, cache):
        """The next token's log-probabilities after `ids`, fed after what `cache` holds."""
        np = self.np
        at = len(cache[0][0][0]) if cache[0][0] else 0
        h = self.w["wte.weight"][ids] + self.w["wpe.weight"][at:at + len(ids)]
        n, d = h.shape
        hd = d // self.heads
        for layer in range(self.layers):
            p = f"h.{layer}"
            qkv = self.linear(self.norm(h, p + ".ln_1"), p + ".attn.c_attn")
            q, k, v = (qkv[:, i * d:(i + 1) * d].reshape(n, self.heads, hd).transpose(1, 0, 2) for i in range(3))
            keys, values = cache[layer]
            if keys:
                k = np.concatenate([keys[0], k], axis=1)
                v = np.concatenate([values[0], v], axis=1)
            cache[layer] = ([k], [v])
            scores = q @ k.transpose(0, 2, 1) / np.sqrt(hd)
            total = k.shape[1]
            mask = np.arange(total)[None, :] > (np.arange(n)[:, None] + total - n)
            scores = np.where(mask[None], -1e10, scores)
            scores = np.exp(scores - scores.max(-1, keepdims=True))
            scores /= scores.sum(-1, keepdims=True)
            attended = (scores @ v).transpose(1, 0, 2).reshape(n, d)
            h = h + self.linear(attended, p + ".attn.c_proj")
            m = self.linear(self.norm(h, p + ".ln_2"), p + ".mlp.c_fc")
            m = 0.5 * m * (1 + np.tanh(np.sqrt(2 / np.pi) * (m + 0.044715 * m ** 3)))
            h = h + self.linear(m, p + ".mlp.c_proj")
        logits = self.norm(h[-1:], "ln_f")[0] @ self.w["wte.weight"].T
        logits = logits - logits.max()
        return logits - np.log(np.exp(logits).sum())


class Canonical:
    def __init__(self, tool, model):
        self.child = subprocess.Popen([tool, "--canonical", model], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      text=True)

    def ask(self, line):
        self.child.stdin.write(line + "\n")
        self.child.stdin.flush()
        return self.child.stdout.readline().strip()

    def every_next(self, ids):
        return [c == "1" for c in self.ask("B " + " ".join(map(str, ids)))]

    def stays(self, ids, next_id):
        return self.ask(f"S {next_id} " + " ".join(map(str, ids))) == "1"

    def whole(self, ids):
        return self.ask("C " + " ".join(map(str, ids))) == "1"


def contexts(tool, model, corpus, count, rng, canonical):
    """Pieces of 64 tokens of the books that are canonical themselves (not
    every piece of a canonical encoding is), with the token that follows."""
    books = sorted(os.path.join(corpus, n) for n in os.listdir(corpus) if n.endswith(".txt"))
    out = subprocess.run([tool, model] + books, check=True, capture_output=True, text=True).stdout
    encodings = [[int(x) for x in line.split()] for line in out.splitlines()]
    while count > 0:
        ids = rng.choice(encodings)
        at = rng.randrange(1000, len(ids) - 1000)  # past the front matter
        if canonical.whole(ids[at:at + 64]):
            count -= 1
            yield ids[at:at + 64], ids[at + 64]


def main():
    in_venv()
    import numpy as np
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--model", required=True)
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "bench-bin", "lm_tokenize"))
    parser.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus"))
    parser.add_argument("--contexts", type=int, default=200)
    parser.add_argument("--samples", type=int, default=40)
    parser.add_argument("--steps", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    model, canonical = Gpt2(args.model), Canonical(args.tool, args.model)
    vocabulary = len(model.w["wte.weight"])

    share, mass, top50 = [], [], []
    truth = []
    for ids, actual in contexts(args.tool, args.model, args.corpus, args.contexts, rng, canonical):
        logp = model.step(ids, model.start())
        truth.append(float(logp[actual]))
        keeps = np.array(canonical.every_next(ids)[:vocabulary])
        p = np.exp(logp)
        share.append(1 - keeps.mean())
        mass.append(float(p[~keeps].sum()))
        top = np.argsort(-p)[:50]
        top50.append(1 - keeps[top].mean())
    print(f"1. next-token candidates, {len(share)} contexts of 64 tokens (the model gives the book's own next"
          f" token a mean log-probability of {np.mean(truth):.2f}, perplexity {np.exp(-np.mean(truth)):.1f}):")
    print(f"   non-canonical share of the vocabulary: mean {np.mean(share):.4f}, max {np.max(share):.4f}")
    print(f"   non-canonical share of the 50 likeliest: mean {np.mean(top50):.4f}, max {np.max(top50):.4f}")
    print(f"   probability that a sampled token is non-canonical: mean {np.mean(mass):.5f}, "
          f"median {np.median(mass):.5f}, max {np.max(mass):.5f}")

    broke, ended_broken, broken_steps, steps = 0, 0, 0, 0
    first_breaks = []
    for ids, _ in contexts(args.tool, args.model, args.corpus, args.samples, rng, canonical):
        cache = model.start()
        logp = model.step(ids, cache)
        text = list(ids)
        canonical_now, broke_here = True, False
        for step in range(args.steps):
            p = np.exp(logp.astype(np.float64))
            next_id = int(np.searchsorted(np.cumsum(p), rng.random() * p.sum()))
            next_id = min(next_id, vocabulary - 1)
            if canonical_now:
                canonical_now = canonical.stays(text, next_id)
            else:
                canonical_now = canonical.whole(text + [next_id])
            text.append(next_id)
            steps += 1
            if not canonical_now:
                broken_steps += 1
                if not broke_here:
                    first_breaks.append(step)
                broke_here = True
            logp = model.step([next_id], cache)
        broke += broke_here
        ended_broken += not canonical_now
    print(f"2. {args.samples} texts of {args.steps} sampled tokens, each after 64 of a book:")
    print(f"   went non-canonical at some step: {broke} ({broke / args.samples:.1%}); "
          f"non-canonical at the end: {ended_broken}; steps non-canonical: {broken_steps / steps:.4f}")
    if first_breaks:
        print(f"   first such step: {sorted(first_breaks)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
