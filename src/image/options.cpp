/*
 * Keeps one empty option set, built on the first call.
 */
#include "image/options.h"

const qvxOptions& qvxEmptyOptions() {
  static const qvxOptions kEmpty;
  return kEmpty;
}
