// Compiled only by the layering test: the vehicle folder reaching up into the session's header,
// which its library must refuse (the vehicle folder knows the session as a PlayerSession only).
#include "flow/GameController3.h"
