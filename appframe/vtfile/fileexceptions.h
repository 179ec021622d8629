#pragma once
// Exceptions about resources and files: the message is the prefix followed directly by the resource's name.
#include "appframe/vtapp/exceptions.h"
#include "foundation/containers.h"

class ResourceException : public VantorException {
  public:
    ResourceException(const char *prefix, const char *resource);
    ~ResourceException() override;

    string composed;
    string name;
};

class FileException : public ResourceException {
  public:
    FileException(const char *prefix, const char *path) : ResourceException(prefix, path) {}
    ~FileException() override;
};

// A damaged index file.
class IndexCorrupted : public FileException {
  public:
    explicit IndexCorrupted(const char *path) : FileException("Index corrupted: ", path) {}
    ~IndexCorrupted() override;
};
