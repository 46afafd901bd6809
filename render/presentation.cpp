/*
 * Defines the shared gpu_presentation object with the header's default values.
 */
#include "render/presentation.h"

GpuPresentation gpu_presentation;
