#include "driver/run_options.h"

int16_t sourceIsWav = 0;
int16_t destinationIsWav = 0;
int16_t addNextPass = 1;
uint16_t mixTimes = DEFAULT_MIX_TIMES;
uint32_t destinationSize = DEFAULT_DESTINATION_SIZE;
int16_t randomMixing = 1;
int16_t zeroCorrection = 1;
int16_t memoryInfo = 0;
int16_t loopPoints = 0;
int16_t wideSources = 0;
int16_t literalPasses = 0;

void resetRunOptions() {
  sourceIsWav = 0;
  destinationIsWav = 0;
  addNextPass = 1;
  mixTimes = DEFAULT_MIX_TIMES;
  destinationSize = DEFAULT_DESTINATION_SIZE;
  randomMixing = 1;
  zeroCorrection = 1;
  memoryInfo = 0;
  literalPasses = 0;
  loopPoints = 0;
  wideSources = 0;
}
