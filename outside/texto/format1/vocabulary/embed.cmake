# Turns the committed word lists into one C++ source, each list a string of
# words separated by line feeds. Run as: cmake -DOUT=file -DLISTS="a;b" -P embed.cmake
set(body "// Made at build time from outside/vocabulary/*.txt; edit those, not this.\n")
string(APPEND body "#include <string_view>\n\nnamespace texto::word_lists {\n\n")
foreach(list ${LISTS})
  get_filename_component(name ${list} NAME_WE)
  file(READ ${list} words)
  string(APPEND body "extern const std::string_view ${name};\n")
  string(APPEND body "const std::string_view ${name} = R\"words(${words})words\";\n\n")
endforeach()
string(APPEND body "}  // namespace texto::word_lists\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
