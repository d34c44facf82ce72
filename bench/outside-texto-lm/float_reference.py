#!/usr/bin/env python3
"""GPT-2 in float32 with numpy, the reference the integer engine is held to.

  float_reference.py ids HUB_FOLDER TEXT_FILE COUNT OUT_IDS    token ids of a held-out passage
  float_reference.py nll HUB_FOLDER IDS_FILE                   per-token loss and tokens a second

The weights are read from the hub's model.safetensors with numpy alone.
"""
import json
import math
import struct
import sys
import time

import numpy as np


def load(folder):
    with open(f"{folder}/config.json") as f:
        config = json.load(f)
    raw = np.memmap(f"{folder}/model.safetensors", dtype=np.uint8, mode="r")
    size = struct.unpack("<Q", bytes(raw[:8]))[0]
    header = json.loads(bytes(raw[8:8 + size]))
    tensors = {}
    for name, info in header.items():
        if name == "__metadata__":
            continue
        begin, end = info["data_offsets"]
        dtype = {"F32": np.float32, "F16": np.float16}[info["dtype"]]
        data = raw[8 + size + begin:8 + size + end].view(dtype).reshape(info["shape"])
        tensors[name.removeprefix("transformer.")] = np.asarray(data, dtype=np.float32)
    return config, tensors


def layer_norm(x, g, b, eps):
    mean = x.mean()
    var = ((x - mean) ** 2).mean()
    return (x - mean) / np.sqrt(var + eps) * g + b


def gelu(x):
    return 0.5 * x * (1 + np.tanh(math.sqrt(2 / math.pi) * (x + 0.044715 * x ** 3)))


class Gpt2:
    def __init__(self, folder):
        self.config, self.w = load(folder)
        self.reset()

    def reset(self):
        n = self.config["n_layer"]
        self.keys = [[] for _ in range(n)]
        self.values = [[] for _ in range(n)]

    def step(self, token):
        c, w = self.config, self.w
        e, heads, eps = c["n_embd"], c["n_head"], c.get("layer_norm_epsilon", 1e-5)
        width = e // heads
        x = w["wte.weight"][token] + w["wpe.weight"][len(self.keys[0])]
        for i in range(c["n_layer"]):
            p = f"h.{i}."
            h = layer_norm(x, w[p + "ln_1.weight"], w[p + "ln_1.bias"], eps)
            qkv = h @ w[p + "attn.c_attn.weight"] + w[p + "attn.c_attn.bias"]
            q, k, v = qkv[:e], qkv[e:2 * e], qkv[2 * e:]
            self.keys[i].append(k.reshape(heads, width))
            self.values[i].append(v.reshape(heads, width))
            keys = np.stack(self.keys[i], axis=1)  # heads, t, width
            values = np.stack(self.values[i], axis=1)
            scores = np.einsum("hd,htd->ht", q.reshape(heads, width), keys) / math.sqrt(width)
            scores = np.exp(scores - scores.max(axis=1, keepdims=True))
            scores /= scores.sum(axis=1, keepdims=True)
            a = np.einsum("ht,htd->hd", scores, values).reshape(e)
            x = x + a @ w[p + "attn.c_proj.weight"] + w[p + "attn.c_proj.bias"]
            h = layer_norm(x, w[p + "ln_2.weight"], w[p + "ln_2.bias"], eps)
            h = gelu(h @ w[p + "mlp.c_fc.weight"] + w[p + "mlp.c_fc.bias"])
            x = x + h @ w[p + "mlp.c_proj.weight"] + w[p + "mlp.c_proj.bias"]
        x = layer_norm(x, w["ln_f.weight"], w["ln_f.bias"], eps)
        return w["wte.weight"] @ x


def ids(folder, text_file, count, out):
    from tokenizers import Tokenizer
    tokenizer = Tokenizer.from_file(f"{folder}/tokenizer.json")
    with open(text_file, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # A passage from the middle of the book, away from its front matter.
    middle = len(text) // 2
    passage = text[middle:middle + 40 * count]
    tokens = tokenizer.encode(passage).ids[:count]
    with open(out, "w") as f:
        f.write("\n".join(map(str, tokens)) + "\n")


def nll(folder, ids_file):
    model = Gpt2(folder)
    with open(ids_file) as f:
        tokens = [int(t) for t in f.read().split()]
    total = 0.0
    start = time.perf_counter()
    for i in range(len(tokens) - 1):
        logits = model.step(tokens[i]).astype(np.float64)
        top = logits.max()
        total += top + math.log(np.exp(logits - top).sum()) - logits[tokens[i + 1]]
    seconds = time.perf_counter() - start
    count = len(tokens) - 1
    print(f"tokens={count} mean_nll={total / count:.5f} perplexity={math.exp(total / count):.4f} "
          f"tokens_per_second={count / seconds:.1f}")


if __name__ == "__main__":
    if sys.argv[1] == "ids":
        ids(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5])
    elif sys.argv[1] == "nll":
        nll(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
