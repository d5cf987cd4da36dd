// The description text of a ScanScope directory: "|"-separated pieces, each "key = value".

#include "formats/svs/svs_image.h"
#include "foundation/text_list.h"

qvxSvsImage::Description qvxSvsImage::ParseDescription(std::string_view text) {
  Description values;
  size_t position = 0;
  while (position < text.size()) {
    const size_t bar = text.find('|', position);
    const size_t end = bar == std::string_view::npos ? text.size() : bar;
    const std::string_view piece = text.substr(position, end - position);
    position = bar == std::string_view::npos ? text.size() : bar + 1;
    // Writers end the list with an empty piece; what follows it is not part of it.
    if (piece.empty()) break;
    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    values[qvxTrim(piece.substr(0, equals))] = qvxVariant(qvxTrim(piece.substr(equals + 1)));
  }
  return values;
}
