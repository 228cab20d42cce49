#pragma once

// What outside JSON may hold beyond its depth (kMaxJsonDepth): parseJsonOrNull refuses a text
// with more values in all, or more members in one object, and readDateOrNull reads an instant
// outside the years below as missing.

// Every value is built before a record reads what it needs, so a reply of a few million tiny
// values fills memory and holds the window for tens of seconds (a 32 MiB page of minimal
// messages took 1.2 GB and 35 s); and an object finds a member by looking through the members
// before it, so one with tens of thousands of keys costs seconds to read. The values limit holds
// the largest real replies with room to spare (a call of 50,000 turns is about 200,000 values,
// a full For You deck or a long mail far fewer), and a text that reaches it is refused in a
// fraction of a second: what a record keeps of a long list is bounded by the record itself. A
// text over either limit is too large, which is not the same as broken.
inline constexpr int kMaxJsonValues = 500'000;
inline constexpr int kMaxJsonMembers = 1000;

// The instants a date from outside may name, in UTC, from the start of the first year up to the
// start of the second: a year such as 10000 passes the ISO form but cannot be written back in it,
// and no countdown or order by time has anything to do with it.
inline constexpr int kEarliestDateYear = 1900;
inline constexpr int kLatestDateYear = 2200;
