#!/usr/bin/perl
# Perl's Archive::Tar over a tree: writers.pl MODE ROOT OUT
# MODE: default (long names split into the ustar prefix where they fit) or
# noprefix ($Archive::Tar::DO_NOT_USE_PREFIX = 1: GNU long names instead).
# Archive::Tar reads every file it adds as a file of its own; a second name
# of a file is added as a hard link ('1') through its add_data.
use strict;
use warnings;
use Archive::Tar;
use File::Find;

my ($mode, $root, $out) = @ARGV;
$Archive::Tar::DO_NOT_USE_PREFIX = 1 if $mode eq 'noprefix';
chdir $root or die "chdir $root: $!";
my @paths;
find({ wanted => sub { push @paths, $File::Find::name },
       preprocess => sub { sort @_ }, no_chdir => 1 }, 'usr');
my $tar = Archive::Tar->new;
my %seen;
for my $path (@paths) {
    my @st = lstat $path or die "lstat $path: $!";
    my $key = "$st[0]:$st[1]";
    if (-f _ && $st[3] > 1 && exists $seen{$key}) {
        $tar->add_data($path, '', { type => Archive::Tar::Constant::HARDLINK(),
                                    linkname => $seen{$key}, mode => $st[2] & 07777,
                                    uid => $st[4], gid => $st[5], mtime => $st[9] })
            or die $tar->error;
        next;
    }
    $seen{$key} = $path if -f _;
    $tar->add_files($path) or die $tar->error;
}
$tar->write($out) or die $tar->error;
