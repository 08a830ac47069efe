/*
 * Answers the host's messages by number: three of them go to the virtual methods a derived
 * converter supplies, the others are answered from the base itself. Returning true means the
 * message was recognised, even when the answer is 0; an unknown number returns false and leaves
 * answer untouched.
 */
#include "platform/media_converter_base.h"

bool CoreCallback::Dispatch(int32_t, void* answer, void**, int32_t) {
    KitAnswer(answer, int32_t{0});
    return true;
}

bool MediaConverterBase::Dispatch(int32_t message, void* answer, void** args, int32_t count) {
    switch (message) {
    case CONVERTER_ACCEPTS_CHUNK_TYPE:
        KitAnswer(answer, AcceptsChunkType(KitArg<Dispatchable*>(args, count, 0),
                                           KitArg<const char*>(args, count, 1),
                                           KitArg<const char*>(args, count, 2)));
        return true;
    case CONVERTER_OUTPUT_CHUNK_TYPE:
        KitAnswer(answer, OutputChunkType());
        return true;
    case CONVERTER_PROCESS_CHUNK:
        KitAnswer(answer, ProcessChunk(KitArg<Dispatchable*>(args, count, 0),
                                       KitArg<Dispatchable*>(args, count, 1),
                                       KitArg<int32_t*>(args, count, 2)));
        return true;
    case CONVERTER_GET_LATENCY:
        // No virtual method stands behind this answer, so a converter that needs another latency
        // has to override Dispatch.
        KitAnswer(answer, int32_t{-1});
        return true;
    case CONVERTER_GET_CORE_CALLBACK:
        // The callback is a member of this object, so the pointer handed out is valid only while
        // the converter lives.
        KitAnswer(answer, GetCoreCallback());
        return true;
    case CONVERTER_SET_VALUE:
        value_ = KitArg<int32_t>(args, count, 0);
        return true;
    case CONVERTER_SET_CONFIG:
    case CONVERTER_SORT_PLACEMENT:
    case CONVERTER_NOTIFY_A:
    case CONVERTER_NOTIFY_B:
    case CONVERTER_NOTIFY_C:
    case CONVERTER_IS_SELECTABLE:
        KitAnswer(answer, int32_t{0});
        return true;
    default:
        return false;
    }
}
