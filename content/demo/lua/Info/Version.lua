-- What the package carries: the resource version the update script compares
-- with the one installed in the writable data directory.
return {
    resources = 2,
    name = "cityclient demo",
}
