<?php
// PHP's PharData over a tree: php -d phar.readonly=0 writers.php ROOT OUT
// PharData::buildFromDirectory of the tree: it stores files only (no
// folder entries), leaves symbolic links out, has no hard links (a second
// name of a file is a file of its own) and stores no owners.
[$self, $root, $out] = $argv;
$tar = new PharData($out, 0, null, Phar::TAR);
$tar->buildFromDirectory($root);
