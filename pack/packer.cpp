// packer
