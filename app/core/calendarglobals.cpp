#include "core/calendarglobals.h"

namespace vel {

int32_t Calstart = 0;
int32_t CalEnd = 0;
PaddedText<8> CalResourceChoice;
PaddedText<10> CalResource;
PaddedText<10> CalGroup;
uint8_t CalIncludeNotes = 0;

} // namespace vel
