#include "processor/AudioProcessor.h"

#include <benchmark/benchmark.h>
