#pragma once
// The language model a fourth-format text is written with, as texto.exe
// finds it: the hub's files in its cache (or a folder the user names), and
// the integer model made from them once, deterministically, kept in the
// cache beside them (texto-lm/) and mapped read-only after. Finding never
// touches the network; only FetchModel does.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hub.h"
#include "lm_model_file.h"
#include "texto_format4.h"
#include "tokenizer.h"

namespace texto::format4 {

// What --model takes bare.
inline constexpr std::string_view kDefaultModel = "distilbert/distilgpt2";

struct LoadedModel {
  lm::ModelFile file;
  lm::Tokenizer tokenizer;
  Model View() const { return {file, tokenizer}; }
};

// The model `name` (a hub name or a folder) where its files are here, its
// integer form made first if it is missing. Nothing when they are not here,
// with `error` saying what is missing and the command that fetches it.
std::unique_ptr<LoadedModel> OpenModel(std::string_view name, std::string* error);

// The same, fetching what the cache lacks first, with progress.
std::unique_ptr<LoadedModel> FetchModel(std::string_view name, const lm::FetchProgress& progress, std::string* error);

// The command that fetches `name`, and its size where known, for messages.
std::string FetchCommand(std::string_view name);

}  // namespace texto::format4
