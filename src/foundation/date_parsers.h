// The fixed-width date texts of slide files. Each must be exactly 19 characters (code 8 with the
// text otherwise); the separators are not looked at.

#pragma once

#include <string>

#include "foundation/date_time.h"

// "YYYY:MM:DD HH:MM:SS", the TIFF DateTime form.
qvxDateTime qvxParseTiffDateTime(const std::string& text);
// "DD/MM/YYYY HH:MM:SS".
qvxDateTime qvxParseMrxsDateTime(const std::string& text);
