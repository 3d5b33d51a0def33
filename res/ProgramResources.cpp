#include "ProgramResources.h"

#include "EmbeddedResources.h"

#ifndef TWINCOUNT_ICON_IMAGES
#error "TWINCOUNT_ICON_IMAGES must be defined by the build"
#endif

TProgramResources ProgramResources() {
  // MAINICON is the icon group of TwinCount.rc; the images are what the build embeds where
  // there is no such group.
  return {&FindEmbeddedResource, "MAINICON", {TWINCOUNT_ICON_IMAGES}};
}
