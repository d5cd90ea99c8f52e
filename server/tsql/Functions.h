#pragma once

struct sqlite3;

namespace server {
class EmbeddedServer;
}

namespace server::tsql {

// Registers the SQLite functions that translated statements call, with the meaning the functions
// have on the hospital's server. `server` gives the clock and the workstation name (it may be null:
// the machine's clock and an empty name).
//
//   tsql_getdate()                    the server clock, as stored text "yyyy-mm-dd hh:mm:ss.zzz"
//   host_name()                       the workstation name
//   tsql_convert(type, size, style, v) CONVERT/CAST: to varchar/char (size = length, 0 = max, NULL =
//                                     30; char pads), dates in styles 0/100, 1, 22, 23, 101, 103, 108,
//                                     110, 112, 120, 121; a text stays as it is; to int/bit/decimal
//                                     (size = scale)/money/float; to datetime/date (stored text)
//   tsql_dateadd(part, n, d)          parts yy qq mm dy dd wk dw hh mi ss ms
//   tsql_datepart(part, d)            dw counts Sunday as 1 … Saturday as 7
//   tsql_right/left(s, n), tsql_len(s) (trailing blanks not counted), tsql_charindex(find, s[, start])
//   (case-insensitive), tsql_substring(s, start, length), tsql_upper/lower(s) (every letter),
//   tsql_replace(s, find, with) (case-insensitive)
//   tsql_add(a, b)                    `+` whose operand types are not known: texts join, numbers add
//   tsql_datetext(v)                  date-like text (mdy, ISO, stored) to stored text; others as they are
//   tsql_like_lo(p), tsql_like_hi(p)  the index range of `col LIKE p` in the TSQL collation
//   like(p, v[, escape])              replaces SQLite's LIKE: case-insensitive for every letter,
//                                     [set] and [^set], trailing blanks of the value ignored
//
// Date arguments may be stored text, ISO text, "mm/dd/yyyy [hh:mm[:ss] [AM|PM]]" text (the server's
// mdy default), "yyyy/mm/dd", "mon dd yyyy hh:miAM", a time alone (on 1900-01-01), '' (1900-01-01)
// or a number of days since 1900-01-01.
void registerRuntimeFunctions(sqlite3 *db, server::EmbeddedServer *server);

} // namespace server::tsql
