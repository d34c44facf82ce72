#pragma once
// A line of text on the form, named by its text for screen readers.

#include <QLabel>
