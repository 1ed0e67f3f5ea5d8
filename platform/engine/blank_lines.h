// Deleting the rows or columns of a sheet that hold no data.
#pragma once

namespace engine {

class Worksheet;

// The rows (or columns) up to the last one holding a value or a formula that hold neither are
// deleted, a run of them at a time from the last run to the first, as delete_rows (delete_columns)
// deletes them: what names the cells after them follows. Cells that only carry a style are blank.
void delete_blank_lines(Worksheet& sheet, bool rows);

}  // namespace engine
