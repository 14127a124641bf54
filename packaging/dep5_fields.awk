# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Reads a Debian machine-readable copyright file (DEP-5) a paragraph at a
# time into files_field, copyright_field (its lines joined by newlines),
# licence_field (the License field's first line) and body_field (the rest,
# its lines joined by body_joiner, a newline unless set), with continuation
# lines unindented and "." lines empty. At each paragraph's end it calls
# flush(), which the program given before this file defines and which must
# empty the fields. glob() turns a Files pattern into a regular expression.
function glob(p) { gsub(/[].+^$(){}|[\\]/, "\\\\&", p); gsub(/\*/, ".*", p); gsub(/\?/, ".", p); return "^" p "$" }
BEGIN { if (body_joiner == "") body_joiner = "\n" }
/^[ \t]*$/ { flush(); next }
/^Files:/ { field = "files"; sub(/^Files: */, ""); files_field = $0; next }
/^Copyright:/ { field = "copyright"; sub(/^Copyright: */, ""); copyright_field = $0; next }
/^License:/ { field = "licence"; sub(/^License: */, ""); licence_field = $0; next }
/^[^ \t]/ { field = ""; next }
{ sub(/^[ \t]+/, ""); if ($0 == ".") $0 = "" }
field == "files" { files_field = files_field " " $0; next }
field == "copyright" { copyright_field = copyright_field "\n" $0; next }
field == "licence" { body_field = body_field (body_field == "" ? "" : body_joiner) $0; next }
