#include "foundation/net/http_response.h"

#include <string_view>

#include "foundation/no_case.h"
#include "foundation/text_list.h"

std::string qvxHttpResponse::GetHeader(const std::string& name) const {
  const std::string prefix = name + ": ";
  std::string_view rest = headers;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (qvxStartsWithNoCase(line, prefix)) return qvxTrim(line.substr(prefix.size()));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return {};
}
