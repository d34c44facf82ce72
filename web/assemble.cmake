# Lays out the finished page in PAGE_DIR: the page's files, the module, the
# language models under names that change with their content, the list of
# models for the page's worker, the service worker with the version and the
# list of files it keeps, and _headers, the headers the page wants from a
# static host (the Content-Security-Policy above all).
# Run as: cmake -DSRC=web/page -DMODULE_DIR=... -DMODEL_NAMES=... -DMODELS=... -DICON=... -DPAGE_DIR=... -DPOLICY=... -DCAPACITY=... -DBROTLI_DECODER_FIXED=ON|OFF -DSENTENCES=base/UserSentences.h -P assemble.cmake
file(REMOVE_RECURSE ${PAGE_DIR})
file(MAKE_DIRECTORY ${PAGE_DIR}/models)

set(shell index.html style.css build.js app.js worker.js editor-text.js vextrel.js vextrel.wasm icon.png)
foreach(f style.css app.js worker.js editor-text.js)
  file(COPY_FILE ${SRC}/${f} ${PAGE_DIR}/${f})
endforeach()
# A policy in the page itself cannot name who may frame it; the header does.
string(REGEX REPLACE "; *frame-ancestors [^;]*" "" POLICY_IN_PAGE "${POLICY}")
configure_file(${SRC}/index.html.in ${PAGE_DIR}/index.html @ONLY)
file(COPY_FILE ${MODULE_DIR}/vextrel.js ${PAGE_DIR}/vextrel.js)
file(COPY_FILE ${MODULE_DIR}/vextrel.wasm ${PAGE_DIR}/vextrel.wasm)
file(COPY_FILE ${ICON} ${PAGE_DIR}/icon.png)

# Each model under a name that changes with its content; MODEL_NAMES and
# MODELS list them alike, the newest format's model first.
set(model_entries "")
set(model_files "")
foreach(name model IN ZIP_LISTS MODEL_NAMES MODELS)
  file(SHA256 ${model} model_sha256)
  file(SIZE ${model} model_bytes)
  string(SUBSTRING ${model_sha256} 0 16 model_tag)
  set(model_file models/${name}-${model_tag}.model)
  file(COPY_FILE ${model} ${PAGE_DIR}/${model_file})
  string(APPEND model_entries "  ${name}: {file: '${model_file}', bytes: ${model_bytes}, sha256: '${model_sha256}'},\n")
  list(APPEND model_files ${model_file})
endforeach()
list(GET MODEL_NAMES 0 newest_model)
if(BROTLI_DECODER_FIXED)
  set(fresh_module_per_command false)
else()
  set(fresh_module_per_command true)
endif()
# The sentences in the user's words that lead the page's messages: the
# windows' table, row by row, so that the page tells a failure as they do.
set(row_pattern "^  \\{\"([^\"]*)\", \"([^\"]*)\"\\},$")
file(STRINGS ${SENTENCES} sentence_rows REGEX "${row_pattern}")
set(sentence_entries "")
foreach(row IN LISTS sentence_rows)
  string(REGEX REPLACE "${row_pattern}" "  [\"\\1\", \"\\2\"],\n" entry "${row}")
  string(APPEND sentence_entries "${entry}")
endforeach()
set(generic_entries "")
foreach(generic kGenericSentence kGenericNoticeSentence)
  file(STRINGS ${SENTENCES} generic_line REGEX "${generic} = \"[^\"]*\"")
  string(REGEX REPLACE ".*${generic} = \"([^\"]*)\".*" "\\1" generic_sentence "${generic_line}")
  if(generic_sentence STREQUAL "" OR generic_sentence STREQUAL generic_line)
    message(FATAL_ERROR "${SENTENCES}: no ${generic} in the form this script reads")
  endif()
  string(APPEND generic_entries "const ${generic} = \"${generic_sentence}\";\n")
endforeach()
list(LENGTH sentence_rows sentence_count)
if(sentence_count LESS 10)
  message(FATAL_ERROR "${SENTENCES}: its rows are not in the form this script reads")
endif()

file(WRITE ${PAGE_DIR}/build.js
  "// What the page was built with; made when the page is built.\n"
  "'use strict';\n"
  "// The language models the page fetches when a command needs them.\n"
  "const kModels = {\n"
  "${model_entries}"
  "};\n"
  "// The model of the newest format: every disguise draws on it, and the page\n"
  "// fetches it as it loads; the others come when a text asks for them.\n"
  "const kNewestModel = '${newest_model}';\n"
  "// The most text, in bytes, the text area takes.\n"
  "const kCapacity = ${CAPACITY};\n"
  "// Whether each command runs in a fresh instance of the module, which no\n"
  "// other command uses: so where the module's Brotli decoder lacks the fix\n"
  "// for invalid streams that write out of bounds.\n"
  "const kFreshModulePerCommand = ${fresh_module_per_command};\n"
  "// The sentence in the user's words for a message's detail: that of the\n"
  "// first row any of whose fragments (parted by '|') the detail holds\n"
  "// (base/UserSentences.h).\n"
  "const kUserSentenceRows = [\n"
  "${sentence_entries}"
  "];\n"
  "${generic_entries}")

set(all_hashes "")
foreach(f ${shell} ${model_files})
  file(SHA256 ${PAGE_DIR}/${f} h)
  string(APPEND all_hashes "${f} ${h}\n")
endforeach()
string(SHA256 VERSION "${all_hashes}")
string(SUBSTRING ${VERSION} 0 16 VERSION)
set(SHELL_FILES "'./'")
foreach(f ${shell})
  string(APPEND SHELL_FILES ", '${f}'")
endforeach()
list(TRANSFORM model_files PREPEND "'")
list(TRANSFORM model_files APPEND "'")
list(JOIN model_files ", " MODEL_FILES)
configure_file(${SRC}/sw.js.in ${PAGE_DIR}/sw.js @ONLY)

file(WRITE ${PAGE_DIR}/_headers
  "/*\n"
  "  Content-Security-Policy: ${POLICY}\n"
  "  X-Content-Type-Options: nosniff\n"
  "  Referrer-Policy: no-referrer\n")
