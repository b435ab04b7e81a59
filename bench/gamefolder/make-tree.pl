#!/usr/bin/perl
# Makes the benchmark's folder tree: 25 x 25 x 32 leaf folders (20,000) under 650 inner ones, ten
# empty files in every leaf and a few in every inner folder, names of mixed length; no KLDN.EXE,
# so the search walks all of it.
#   make-tree.pl DIR
use strict;
use warnings;

my $root = shift or die "usage: make-tree.pl DIR\n";
my ($folders, $files) = (0, 0);

sub touch {
    my ($path) = @_;
    open(my $fh, '>', $path) or die "$path: $!\n";
    close($fh);
    $files++;
}

sub folder {
    my ($path) = @_;
    mkdir($path) or die "$path: $!\n";
    $folders++;
}

mkdir($root) or die "$root: $!\n";
for my $a (1 .. 25) {
    my $pa = sprintf("%s/Area%02d", $root, $a);
    folder($pa);
    touch("$pa/readme.txt");
    for my $b (1 .. 25) {
        my $pb = sprintf("%s/section_%03d", $pa, $b);
        folder($pb);
        touch("$pb/index.dat");
        touch("$pb/Thumbs.db");
        for my $c (1 .. 32) {
            my $pc = sprintf("%s/item%04d", $pb, $c);
            folder($pc);
            touch(sprintf("%s/file_%02d.%s", $pc, $_, ('bin', 'txt', 'dat', 'exe', 'dll')[$_ % 5])) for 1 .. 9;
            touch("$pc/kldn.ex_");
        }
    }
}
print "made $folders folders and $files files under $root\n";
