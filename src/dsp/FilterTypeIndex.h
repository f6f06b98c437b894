#pragma once
// The filter-type index 0..50: one numbering of filter kinds shared by every
// card, voice, effect block and designer module that lets the user choose.

#include <cstddef>
#include <memory>
#include <string>

class TDSPCustomFilter;

constexpr int kFilterTypeCount = 51;
constexpr int kFilterTypeMax = kFilterTypeCount - 1;

// The display name of filter type n; an empty text outside 0..50.
std::string FilterTypeName(int n);

// A new filter of type n at its class defaults (no rate context set, no
// coefficients computed); nullptr outside 0..50.
std::unique_ptr<TDSPCustomFilter> CreateFilterOfType(int n);

// The bytes a filter of type n takes (0 outside 0..50), and the filter built
// in `where` (that many bytes, aligned to kFilterAlignment) for an owner that
// keeps its objects together; the owner runs the destructor and keeps the
// memory. nullptr outside 0..50.
constexpr std::size_t kFilterAlignment = 16;
std::size_t FilterBytesOfType(int n);
TDSPCustomFilter* BuildFilterOfType(int n, void* where);
