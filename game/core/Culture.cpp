// The device's decimal separator, read from the environment's locale each time it is asked.
#include "core/Culture.h"

#include <locale>

char CurrentDecimalSeparator() {
  try {
    const char mark = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    return mark == ',' ? ',' : '.';
  } catch (const std::exception&) {
    return '.';  // a locale name the system does not have
  }
}
