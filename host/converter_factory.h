// The component's one service factory: media converters of type 'conv'.
#pragma once

#include "host/pcm_converter.h"
#include "platform/service_factory.h"

class ConverterFactory : public ServiceFactory<PcmConverter> {
public:
    ConverterFactory() : ServiceFactory<PcmConverter>(SERVICE_TYPE_CONV, "Korvane Mirel") {}
};
