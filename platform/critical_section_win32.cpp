/*
 * Ties the Win32 section's setup and deletion to object lifetime; destroy it only when no thread
 * owns it.
 */
#include "platform/critical_section.h"

CriticalSection::CriticalSection() { InitializeCriticalSection(&section_); }
CriticalSection::~CriticalSection() { DeleteCriticalSection(&section_); }
void CriticalSection::Enter() { EnterCriticalSection(&section_); }
void CriticalSection::Leave() { LeaveCriticalSection(&section_); }
