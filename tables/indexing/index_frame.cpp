/*
 * Raises the exception for a damaged index, carrying its file's path.
 */
#include "tables/indexing/index_frame.h"

#include "appframe/vtfile/fileexceptions.h"

void IndexFile::Corrupted() const { throw IndexCorrupted(path.c_str()); }
