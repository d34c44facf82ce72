# The Windows build's form code from the form description the Qt build reads
# (app/Unit1.ui), so that both windows come from one stored layout:
#   cmake -DUI=app/Unit1.ui -DOUT=ui_Unit1.h -P cmake/UiToWindows.cmake
# Writes a header that declares Ui::CLASS with the controls as members and
# setupUi(FORM), which sets the form's stored settings and makes each control
# with its stored bounds, text, anchors, accessible name and description and
# tooltip, then gives the form the stored tab order. The description is read
# as designer files hold it: one form, its controls directly inside.

cmake_minimum_required(VERSION 3.25)
if(NOT UI OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DUI=FORM.ui -DOUT=HEADER -P UiToWindows.cmake")
endif()
file(READ "${UI}" ui)

# The text between `open` and the next `close` from `from` on, into `var`;
# `var`_END gets the position after `close`, -1 when there is none.
function(ui_between text from open close var)
  string(SUBSTRING "${text}" ${from} -1 rest)
  string(FIND "${rest}" "${open}" start)
  if(start EQUAL -1)
    set(${var} "" PARENT_SCOPE)
    set(${var}_END -1 PARENT_SCOPE)
    return()
  endif()
  string(LENGTH "${open}" open_length)
  math(EXPR start "${start} + ${open_length}")
  string(SUBSTRING "${rest}" ${start} -1 rest)
  string(FIND "${rest}" "${close}" length)
  if(length EQUAL -1)
    message(FATAL_ERROR "${UI}: no ${close} after ${open}")
  endif()
  string(SUBSTRING "${rest}" 0 ${length} value)
  string(LENGTH "${close}" close_length)
  math(EXPR end "${from} + ${start} + ${length} + ${close_length}")
  set(${var} "${value}" PARENT_SCOPE)
  set(${var}_END ${end} PARENT_SCOPE)
endfunction()

# XML's five entities back to their characters.
function(ui_unescape value var)
  string(REPLACE "&lt;" "<" value "${value}")
  string(REPLACE "&gt;" ">" value "${value}")
  string(REPLACE "&quot;" "\"" value "${value}")
  string(REPLACE "&apos;" "'" value "${value}")
  string(REPLACE "&amp;" "&" value "${value}")
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# `value` as a C++ string literal (UTF-8 bytes stay as they are).
function(ui_literal value var)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${var} "\"${value}\"" PARENT_SCOPE)
endfunction()

# The value of property `name` within `block` (a string, number or bool), or
# "" when the block does not set it; `var`_KIND names its kind.
function(ui_property block name var)
  ui_between("${block}" 0 "<property name=\"${name}\"" "</property>" property)
  set(${var}_KIND "" PARENT_SCOPE)
  set(${var} "" PARENT_SCOPE)
  if(property_END EQUAL -1)
    return()
  endif()
  foreach(kind string number bool)
    ui_between("${property}" 0 "<${kind}>" "</${kind}>" value)
    if(NOT value_END EQUAL -1)
      ui_unescape("${value}" value)
      set(${var} "${value}" PARENT_SCOPE)
      set(${var}_KIND ${kind} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

ui_between("${ui}" 0 "<class>" "</class>" class)
ui_between("${ui}" 0 "<widget class=\"" "\"" form_class)
ui_between("${ui}" 0 " name=\"" "\"" form_name)
ui_between("${ui}" ${form_name_END} ">" "<widget class=" form_block)
if(NOT class OR NOT form_name)
  message(FATAL_ERROR "${UI}: no form class or form name")
endif()

set(code "")
string(APPEND code "  void setupUi(${form_class}* ${form_name}) {\n")
foreach(setting Left Top Width Height PixelsPerInch TextHeight FontName FontHeight AutoScroll)
  ui_property("${form_block}" ${setting} value)
  if(value_KIND STREQUAL "string")
    ui_literal("${value}" value)
  endif()
  if(NOT value_KIND STREQUAL "")
    string(APPEND code "    ${form_name}->Set${setting}(${value});\n")
  endif()
endforeach()
ui_property("${form_block}" windowTitle title)
if(title_KIND)
  ui_literal("${title}" title)
  string(APPEND code "    ${form_name}->SetCaption(${title});\n")
endif()

# The controls, each a widget inside the form.
set(members "")
ui_between("${ui}" 0 "<widget class=" "<widget" skipped)
set(position ${skipped_END})
math(EXPR position "${position} - 7")
while(TRUE)
  ui_between("${ui}" ${position} "<widget class=\"" "\"" control_class)
  if(control_class_END EQUAL -1)
    break()
  endif()
  ui_between("${ui}" ${control_class_END} "name=\"" "\"" name)
  ui_between("${ui}" ${name_END} ">" "</widget>" block)
  set(position ${block_END})
  string(APPEND members "  ${control_class}* ${name};\n")
  string(APPEND code "    ${name} = new ${control_class}(${form_name});\n")
  ui_literal("${name}" literal)
  string(APPEND code "    ${name}->SetName(${literal});\n")
  ui_between("${block}" 0 "<rect>" "</rect>" rect)
  if(NOT rect_END EQUAL -1)
    set(bounds "")
    foreach(edge x y width height)
      ui_between("${rect}" 0 "<${edge}>" "</${edge}>" number)
      list(APPEND bounds ${number})
    endforeach()
    list(JOIN bounds ", " bounds)
    string(APPEND code "    ${name}->SetBounds(${bounds});\n")
  endif()
  foreach(pair "text;SetCaption" "Anchors;SetAnchors" "accessibleName;SetAccessibleName"
          "accessibleDescription;SetAccessibleDescription" "toolTip;SetToolTip")
    list(GET pair 0 property)
    list(GET pair 1 setter)
    ui_property("${block}" ${property} value)
    if(value_KIND)
      ui_literal("${value}" value)
      string(APPEND code "    ${name}->${setter}(${value});\n")
    endif()
  endforeach()
endwhile()

ui_between("${ui}" 0 "<tabstops>" "</tabstops>" tabstops)
if(NOT tabstops_END EQUAL -1)
  set(order "")
  set(position 0)
  while(TRUE)
    ui_between("${tabstops}" ${position} "<tabstop>" "</tabstop>" stop)
    if(stop_END EQUAL -1)
      break()
    endif()
    list(APPEND order ${stop})
    set(position ${stop_END})
  endwhile()
  list(JOIN order ", " order)
  string(APPEND code "    ${form_name}->SetTabOrder({${order}});\n")
endif()
string(APPEND code "  }\n")

get_filename_component(source "${UI}" NAME)
file(WRITE "${OUT}.new" "// Made from ${source} by cmake/UiToWindows.cmake: do not edit.
#pragma once

#include \"platform/Button.h\"
#include \"platform/Form.h\"
#include \"platform/Memo.h\"

namespace Ui {

class ${class} {
public:
${members}
${code}};

}  // namespace Ui
")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
