"""Archives for the differential check of the tar reader against GNU tar
(scripts/tar-differential.py): byte-level building blocks and scenarios."""
