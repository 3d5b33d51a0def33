#include "ProgramInfo.h"

#include "EmbeddedResources.h"

#if !defined(TWINCOUNT_ICON_IMAGES) || !defined(TWINCOUNT_VERSION)
#error "TWINCOUNT_ICON_IMAGES and TWINCOUNT_VERSION must be defined by the build"
#endif

TProgramInfo ProgramInfo() {
  // "twincount" is res/twincount.desktop; MAINICON is the icon group of TwinCount.rc, and the
  // images are what the build embeds where there is no such group.
  return {"TwinCount",           TWINCOUNT_VERSION, "twincount",
          &FindEmbeddedResource, "MAINICON",        {TWINCOUNT_ICON_IMAGES}};
}
