#!/usr/bin/perl
# Writes a joke table with Perl's XBase module, or appends to one.
#   xbase_write.pl create VERSION TABLE ROWS   (VERSION 4 or 139)
#   xbase_write.pl append TABLE ROWS
# ROWS has one record a line: NUMB TAB TYPE TAB TITL TAB TEXT TAB MEMO, the
# last three in hex.
use strict;
use warnings;
use XBase;

my $mode = shift @ARGV;
my $t;
if ($mode eq 'create') {
  my ($version, $name) = (shift @ARGV, shift @ARGV);
  $t = XBase->create(name => $name, version => $version + 0,
                     field_names => [qw(NUMB TYPE SUBJ TITL TEXT MEMO)],
                     field_types => [qw(N N N C M M)],
                     field_lengths => [10, 4, 4, 254, 10, 10],
                     field_decimals => [0, 0, 0, 0, 0, 0])
    or die "create: " . XBase->errstr . "\n";
} else {
  $t = XBase->new(name => shift @ARGV) or die "open: " . XBase->errstr . "\n";
}
open(my $in, '<', $ARGV[0]) or die "rows: $!\n";
while (my $line = <$in>) {
  chomp $line;
  my ($numb, $type, @hex) = split /\t/, $line, -1;
  my ($titl, $text, $memo) = map { pack("H*", $_) } @hex;
  $t->set_record($t->last_record + 1, $numb, $type, 0, $titl, $text, $memo)
    or die "write: " . $t->errstr . "\n";
}
$t->close;
