#include "api/context.h"

qvxrContext& qvxrGetContext() {
  // Built on first use, so that it exists whatever the order in which the library's other
  // static objects come up, and destroyed before them.
  static qvxrContext context;
  return context;
}
