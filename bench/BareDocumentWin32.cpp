/*
 * Gives the factory a null result, which callers must check for.
 */
#include "BareDocument.h"

std::unique_ptr<BareDocument> BareDocument::Create() {
  return nullptr;
}
