/*
 * Forwards to std::recursive_mutex, so Leave must run on the owning thread.
 */
#include "platform/critical_section.h"

CriticalSection::CriticalSection() = default;
CriticalSection::~CriticalSection() = default;
void CriticalSection::Enter() { mutex_.lock(); }
void CriticalSection::Leave() { mutex_.unlock(); }
