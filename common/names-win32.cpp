// Names are not looked at before they are opened: looking a pipe up would
// take its server's one connection, and Windows has no names for
// descriptors.
#include "platform.h"

NameLook look_up(const char*) {
  NameLook look;
  look.target = kNoFile;
  look.via = NameLook::Via::unlooked;
  return look;
}
